#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds an app package (the ZIP that Application::dataPath() names) from a folder
// holding "assets/" and "resources/". Used by `vorn pack` and by tests that need
// a package. Any thread; one build per output file.
namespace Vorn::Core::FileSystem {

struct PackedEntry {
    std::string name;  // "assets/a/b.txt", folders end in '/'
    std::uint64_t size = 0;
    bool directory = false;
    bool deflated = false;
};

class AppPackageBuilder {
public:
    // Every folder gets an entry of its own, so the inner package knows it.
    // Files are stored when their extension says they are compressed already,
    // deflated otherwise. Entries are in name order. Returns what was written.
    // `frameworkFolders` are laid out like the source folder and hold what
    // every package carries (the framework's own scripts): each of their files
    // that the source folder does not have itself is added.
    // Links and odd files are taken as FolderListing says; what it refuses
    // stops the build before anything is written.
    static std::vector<PackedEntry> Build(const std::string& sourceFolder,
                                          const std::string& outputPath,
                                          const std::vector<std::string>& frameworkFolders = {});
    static bool IsAlreadyCompressed(std::string_view fileName);
};

}  // namespace Vorn::Core::FileSystem
