#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/Stream.h"

// What VFileSystem asks of a package: the app package's ZIP (ZipPackage) and
// the writable folder (FolderPackage) are both one of these. Paths are virtual
// paths that the caller has checked (RelativePath::Check) once, in front of
// every package; a package does not check them again.
namespace Vorn::Core::FileSystem {

class IPackage {
public:
    virtual ~IPackage() = default;

    virtual bool ExistsFile(std::string_view path) const = 0;
    virtual bool ExistsDirectory(std::string_view path) const = 0;
    // A read stream over the file's content; null when the package has no such file.
    virtual std::shared_ptr<Stream> OpenRead(std::string_view path) const = 0;
    // The whole content; FileNotFoundException when the package has no such file.
    virtual std::vector<std::uint8_t> ReadAll(std::string_view path) const = 0;
    // The names directly inside `folder` ("" for the root), folders with a
    // trailing '/', in name order.
    virtual std::vector<std::string> Enumerate(std::string_view folder) const = 0;
};

}  // namespace Vorn::Core::FileSystem
