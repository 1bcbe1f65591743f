#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/FolderPackage.h"

// The writable package: the folder "OuterPackage" in the persistent data folder,
// holding downloaded and changed files; one FolderPackage made by Init. The
// operations here check their path (RelativePath) for callers outside the file
// system; VFileSystem checks once and asks the package itself.
// Main thread only (the copy buffer is shared).
namespace Vorn::Core::FileSystem {

class OuterPackage {
public:
    // Roots the package in Application::persistentDataPath() and creates it.
    static void Init();
    static void Init(const std::string& persistentDataPath);
    static bool IsInitialized() { return _package != nullptr; }
    // The package Init made; InvalidOperationException before.
    static const FolderPackage& Package();

    // `_ROOT_BACKSLASH` + path; an empty path names the root folder itself.
    static std::string GetRealPath(std::string_view virtualPath);
    // GetRealPath, refused with ArgumentException when the real path leads out
    // of the root through a symlink. For everything that opens, creates or
    // deletes a file.
    static std::string GetCheckedRealPath(std::string_view virtualPath);
    static void CopyFromInternal(std::string_view vitualPath);
    static void CopyFromInternal(std::string_view vitualPath, std::span<std::uint8_t> buffer);
    // Deletes the root folder with its content.
    static void Clear();

private:
    static std::shared_ptr<FolderPackage> _package;
    static std::vector<std::uint8_t> _CopyCache;
};

}  // namespace Vorn::Core::FileSystem
