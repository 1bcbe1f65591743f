/*
 * Turns the update list's XML into an MD5FileDictionary and back. Decoding runs from file to text
 * to parsed document to entries, and each stage throws on bad input, so a caller gets a whole list
 * or none. The dictionary pairs a vector, which keeps list order, with an index from name to
 * vector position. Encoding walks the vector, so the order survives a round trip.
 */
#include "update/MD5Manager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "base/Exceptions.h"

void MD5FileDictionary::Add(MD5FileInfo info) {
    // Checked before either container changes, so a refused duplicate leaves the dictionary as it
    // was.
    if (_index.contains(info.Name))
        throw Vorn::DuplicateKeyException(info.Name);
    // The size before the push is the position the entry is about to take: 0 for the first, 1 for
    // the second. The name must be copied into the index before the move below empties it.
    _index.emplace(info.Name, _entries.size());
    _entries.push_back(std::move(info));
}

// The pointer aims into the vector, so a later Add may leave it dangling. Null means the name is
// not listed.
const MD5FileInfo* MD5FileDictionary::Find(const std::string& name) const {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : &_entries[it->second];
}

namespace {

// Only absence is refused; an empty value passes. The pointer belongs to the document, so callers
// copy it into a string at once.
const char* RequiredAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        throw Vorn::FormatException(std::string("MD5Version: an entry has no \"") + name +
                                    "\" attribute");
    }
    return attribute.value();
}

// A character reference to U+0000 ("&#0;", "&#x00;"...), which XML does not allow.
bool HasNulReference(const std::string& text) {
    for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
        std::size_t digits = at + 2;
        bool hex = digits < text.size() && (text[digits] == 'x' || text[digits] == 'X');
        if (hex)
            ++digits;
        std::size_t end = digits;
        while (end < text.size() && text[end] == '0')
            ++end;
        // For "&#x00;" the scan skips the x and both zeros and stops at ';', a match. For "&#10;"
        // it stops at once on '1', so end equals digits and the reference is let through.
        if (end > digits && end < text.size() && text[end] == ';')
            return true;
    }
    return false;
}

MD5FileDictionary Decode(const pugi::xml_document& document) {
    pugi::xml_node root = document.child("MD5Files");
    if (!root)
        throw Vorn::FormatException("MD5Version: no \"MD5Files\" element");
    MD5FileDictionary files;
    for (pugi::xml_node child : root.children()) {
        // Text directly inside the root ends up here. The element's own name is not checked,
        // though encoding writes "File".
        if (child.type() != pugi::node_element)
            throw Vorn::FormatException("MD5Version: a child is not an element");
        MD5FileInfo info;
        info.Name = RequiredAttribute(child, "name");
        info.MD5 = RequiredAttribute(child, "md5");
        // MD5 values are compared as plain strings elsewhere, so "AB" and "ab" must become the
        // same text.
        std::transform(info.MD5.begin(), info.MD5.end(), info.MD5.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string size = RequiredAttribute(child, "size");
        auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), info.Size);
        // The whole value has to be digits: "12kb" parses as 12 but leaves end at 'k', and is
        // refused.
        if (error != std::errc() || end != size.data() + size.size() || size.empty()) {
            throw Vorn::FormatException("MD5Version: size \"" + size + "\" of " + info.Name +
                                        " is not a number");
        }
        files.Add(std::move(info));
    }
    return files;
}

}  // namespace

MD5FileDictionary MD5Manager::DecodeMD5Version(const std::string& versionFile) {
    // Binary mode hands the bytes over unaltered, so the NUL check sees what the file really
    // holds.
    std::ifstream in(versionFile, std::ios::binary);
    if (!in)
        throw Vorn::FileNotFoundException("Could not find file '" + versionFile + "'.");
    std::ostringstream text;
    text << in.rdbuf();
    return DecodeMD5VersionText(text.str());
}

MD5FileDictionary MD5Manager::DecodeMD5VersionText(const std::string& text) {
    // The reader would end a name at a NUL ("a&#0;b" read as "a"): such a list is refused.
    if (text.find('\0') != std::string::npos || HasNulReference(text))
        throw Vorn::FormatException("MD5Version: the list holds a NUL character");
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (!result)
        throw Vorn::FormatException(std::string("MD5Version: ") + result.description());
    return Decode(document);
}

std::string MD5Manager::EncodeMD5Version(const MD5FileDictionary& files) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child("MD5Files");
    for (const MD5FileInfo& info : files) {
        pugi::xml_node file = root.append_child("File");
        file.append_attribute("name") = info.Name.c_str();
        file.append_attribute("md5") = info.MD5.c_str();
        file.append_attribute("size") = std::to_string(info.Size).c_str();
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}
