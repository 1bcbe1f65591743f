#pragma once

#include <string>
#include <string_view>

#include "filesystem/IPackage.h"

// A package over a real folder: the writable outer package. Real paths are the
// root followed by the virtual path; whatever opens, creates or deletes a file
// goes through CheckedRealPath, which keeps the real file inside the root,
// symlinks included. Main thread only (see VFileSystem); any number may exist
// at once.
namespace Vorn::Core::FileSystem {

class FolderPackage final : public IPackage {
public:
    // Creates the folder `root` (with its parents) when it is missing; raises
    // IOException when that fails.
    explicit FolderPackage(std::string root);

    bool ExistsFile(std::string_view path) const override;
    bool ExistsDirectory(std::string_view path) const override;
    std::shared_ptr<Stream> OpenRead(std::string_view path) const override;
    std::vector<std::uint8_t> ReadAll(std::string_view path) const override;
    std::vector<std::string> Enumerate(std::string_view folder) const override;

    const std::string& Root() const { return _ROOT; }
    // The root, '/' and the path; an empty path names the root itself.
    std::string RealPath(std::string_view path) const {
        return _ROOT_BACKSLASH + std::string(path);
    }
    // RealPath, refused with ArgumentException when it leads out of the root
    // through a symlink.
    std::string CheckedRealPath(std::string_view path) const;
    // The checked real path of the regular file a read would use, or empty
    // when there is none. The symlink check runs only for a file that exists:
    // a read that goes on to another package touches nothing more on disk.
    std::string FileToRead(std::string_view path) const;

private:
    std::string _ROOT;
    std::string _ROOT_BACKSLASH;
    std::string _canonicalRoot;
};

}  // namespace Vorn::Core::FileSystem
