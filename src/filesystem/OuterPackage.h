#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The writable package: the folder "OuterPackage" in the persistent data folder,
// holding downloaded and changed files. Every public operation checks its path
// (VirtualPath) and keeps the real file inside the root, symlinks included.
// Main thread only (the copy buffer is shared).
namespace Vorn::Core::FileSystem {

class OuterPackage {
public:
    // Roots the package in Application::persistentDataPath() and creates it.
    static void Init();
    static void Init(const std::string& persistentDataPath);
    static bool IsInitialized() { return !_ROOT.empty(); }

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

    static const std::string& Root() { return _ROOT; }

private:
    static void CheckInitialized();

    static std::string _ROOT;
    static std::string _ROOT_BACKSLASH;
    static std::string _canonicalRoot;
    static std::vector<std::uint8_t> _CopyCache;
};

}  // namespace Vorn::Core::FileSystem
