#pragma once

#include <filesystem>
#include <map>
#include <vector>

namespace Vorn::Tools {

// A folder and every folder below it (those made later included) watched with
// inotify for files that were saved: written and closed, or moved into place
// as editors save. The live reload of `vorn play --watch` (GameWatcher) asks
// it once a frame. One thread at a time.
class FolderWatcher {
public:
    // IOException when the folder cannot be watched.
    explicit FolderWatcher(const std::filesystem::path& folder);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    const std::filesystem::path& root() const { return _root; }
    // The files saved since the last call, in the order their saves ended
    // (absolute paths; a file saved twice comes twice). Never blocks.
    std::vector<std::filesystem::path> Saved();

private:
    void Watch(const std::filesystem::path& folder);

    std::filesystem::path _root;
    int _inotify = -1;
    std::map<int, std::filesystem::path> _watched;  // watch descriptor -> folder
};

}  // namespace Vorn::Tools
