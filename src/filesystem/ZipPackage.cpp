/*
 * Serves files from the part of an archive that lies below a prefix. Open sorts the matching names
 * into a file map and a folder map, each from the name without the prefix to the full name.
 * Existence tests and Enumerate use only these maps, while OpenEntry and ReadAll look up the full
 * name and pass it to the archive.
 */
#include "filesystem/ZipPackage.h"

#include <set>

#include "base/Exceptions.h"
#include "base/RelativePath.h"

namespace Vorn::Core::FileSystem {

namespace {

// Adds to `names` the child of `folder` that `key` lies in, if any.
void AddChild(std::set<std::string>& names, std::string_view key, std::string_view folder) {
    // A key equal to the folder is the folder's own entry, not a child. This also drops the empty
    // key when the root is listed.
    if (key.size() <= folder.size() || key.compare(0, folder.size(), folder) != 0)
        return;
    std::string_view rest = key.substr(folder.size());
    std::size_t slash = rest.find('/');
    // For folder "a/", the key "a/b/c.txt" leaves "b/c.txt" and adds "b/", while "a/d.txt" adds
    // "d.txt". The slash that is kept tells folders from files.
    names.emplace(slash == std::string_view::npos ? rest : rest.substr(0, slash + 1));
}

}  // namespace

std::shared_ptr<ZipPackage> ZipPackage::Open(const std::string& archivePath, std::string prefix) {
    auto archive = Engine::ContentArchive::Open(archivePath);
    std::shared_ptr<ZipPackage> package(new ZipPackage(archive, std::move(prefix)));
    auto add = [&](const std::string& name, EntryMap& map) {
        if (name.compare(0, package->_prefix.size(), package->_prefix) != 0)
            return;
        // With prefix "assets/", "assets/a/b.txt" becomes "a/b.txt", and the entry "assets/"
        // itself becomes the empty key.
        std::string key = name.substr(package->_prefix.size());
        bool directory = !key.empty() && key.back() == '/';
        std::string_view checked(key);
        if (directory)
            checked.remove_suffix(1);
        // Keys become outer paths on copy-on-write, so they keep the same rule.
        RelativePath::Check(checked, "entryName", key.empty() || directory);
        // The value is a view of the archive's own string, so the maps rely on _archive, which the
        // package holds.
        map.emplace(std::move(key), name);
    };
    package->_zipFileEntryDict.reserve(archive->entryNames().size());
    for (const auto& name : archive->entryNames())
        add(name, package->_zipFileEntryDict);
    for (const auto& name : archive->directoryNames())
        add(name, package->_zipDirectoryEntryDict);
    return package;
}

bool ZipPackage::ExistsFile(std::string_view path) const {
    return _zipFileEntryDict.find(path) != _zipFileEntryDict.end();
}

bool ZipPackage::ExistsDirectory(std::string_view path) const {
    return _zipDirectoryEntryDict.find(path) != _zipDirectoryEntryDict.end();
}

// A missing file gives nullptr here, whereas ReadAll raises FileNotFoundException.
std::shared_ptr<EntryStream> ZipPackage::OpenEntry(std::string_view path) const {
    auto it = _zipFileEntryDict.find(path);
    if (it == _zipFileEntryDict.end())
        return nullptr;
    return std::make_shared<EntryStream>(_archive->OpenEntry(it->second));
}

std::vector<std::uint8_t> ZipPackage::ReadAll(std::string_view path) const {
    auto it = _zipFileEntryDict.find(path);
    if (it == _zipFileEntryDict.end())
        throw FileNotFoundException("Could not find file '" + std::string(path) + "'.");
    return _archive->Read(it->second);
}

std::vector<std::string> ZipPackage::Enumerate(std::string_view folder) const {
    std::string prefix(folder);
    // The slash stops folder "a" from matching "ab.txt".
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    // The set sorts the names and merges repeats: a subfolder turns up once for each entry below
    // it.
    std::set<std::string> names;
    for (const auto& [key, _] : _zipFileEntryDict)
        AddChild(names, key, prefix);
    for (const auto& [key, _] : _zipDirectoryEntryDict)
        AddChild(names, key, prefix);
    return {names.begin(), names.end()};
}

}  // namespace Vorn::Core::FileSystem
