#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One file of an update list: its path, the MD5 of its content (lower case)
// and its size.
struct MD5FileInfo {
    std::string Name;
    std::string MD5;
    std::int64_t Size = 0;
};

// An update list by file name, kept in the order the list names its files.
// Any thread, one at a time.
class MD5FileDictionary {
public:
    // Raises DuplicateKeyException for a name already present.
    void Add(MD5FileInfo info);
    const MD5FileInfo* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    std::size_t Count() const { return _entries.size(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<MD5FileInfo> _entries;
    std::unordered_map<std::string, std::size_t> _index;
};

// Reads and writes "MD5Version.xml": a root element "MD5Files" whose children
// each carry "name", "md5" and "size". Any thread.
class MD5Manager {
public:
    // `versionFile` is a real path. Any fault (missing file, bad XML, a missing
    // attribute, a bad size, a repeated name) is raised to the caller.
    static MD5FileDictionary DecodeMD5Version(const std::string& versionFile);
    static MD5FileDictionary DecodeMD5VersionText(const std::string& text);
    static std::string EncodeMD5Version(const MD5FileDictionary& files);
};
