#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "filesystem/ZipPackage.h"

// The read-only package: the app package's entries under "assets/", one
// ZipPackage made by Init for the rest of the process. Used by VFileSystem,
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
    static bool IsInitialized() { return _package != nullptr; }
    // The package Init made; null before.
    static const ZipPackage* Package() { return _package.get(); }

    static std::string GetABReadRealPath(std::string_view virtualPath);
    // The entry's uncompressed content, or null when there is no such file.
    static std::shared_ptr<EntryStream> OpenReadStream(std::string_view virtualPath);
    static bool ExistsFile(std::string_view virtualPath);
    // Only folders with an entry of their own exist, keyed with their trailing '/'.
    static bool ExistsDirectory(std::string_view virtualPath);
    static std::size_t FileCount() { return _package ? _package->FileCount() : 0; }

private:
    static std::string _ROOT_BACKSLASH;
    static std::shared_ptr<ZipPackage> _package;
};

}  // namespace Vorn::Core::FileSystem
