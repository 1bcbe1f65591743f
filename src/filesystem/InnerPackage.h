#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "filesystem/ZipArchive.h"

// The read-only package: the app package's entries under "assets/", indexed once
// by Init so that existence tests never touch the archive. Used by VFileSystem,
// which checks every path first. Main thread only.
namespace Vorn::Core::FileSystem {

class InnerPackage {
public:
    // Opens the app package (Application::dataPath()) and indexes it.
    static void Init();
    // The same for a given app package; a failure leaves the package as it was.
    // Raises ArgumentException naming an entry whose name is absolute or climbs
    // out of "assets/".
    static void Init(const std::string& appPackagePath);
    static bool IsInitialized() { return _archive != nullptr; }

    static std::string GetABReadRealPath(std::string_view virtualPath);
    // The entry's uncompressed content, or null when there is no such file.
    static std::shared_ptr<ZipArchive::EntryStream> OpenReadStream(std::string_view virtualPath);
    static bool ExistsFile(std::string_view virtualPath);
    // Only folders with an entry of their own exist, keyed with their trailing '/'.
    static bool ExistsDirectory(std::string_view virtualPath);
    static std::size_t FileCount() { return _zipFileEntryDict.size(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    using EntryMap =
        std::unordered_map<std::string, ZipArchive::EntryInfo, KeyHash, std::equal_to<>>;

    static std::string _ROOT_BACKSLASH;
    static std::shared_ptr<ZipArchive> _archive;
    static EntryMap _zipFileEntryDict;
    static EntryMap _zipDirectoryEntryDict;
};

}  // namespace Vorn::Core::FileSystem
