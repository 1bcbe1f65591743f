#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/StringMap.h"
#include "filesystem/IPackage.h"

// A package over a real folder: the writable outer package. Real paths are the
// root followed by the virtual path; whatever opens, creates or deletes a file
// goes through CheckedRealPath, which keeps the real file inside the root,
// symlinks included. Main thread only (see VFileSystem); any number may exist
// at once.
//
// What a path and each folder on its way are (file, folder, nothing) is asked of
// the disk once and then kept, so that lookups cost hash lookups, not a stat,
// and a path under a folder the package lacks costs one lookup: whatever this program changes
// on disk (DiskChanges) is seen at the next lookup, and changes made by anything
// else (another program, a file written by hand) from the next frame on, when
// the kept answers are dropped.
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
    enum class Kind : std::uint8_t { Missing, File, Directory };
    // Kept answers are dropped past this many, so misses cannot grow them without end.
    static constexpr std::size_t MAX_KEPT_KINDS = 1 << 17;

    Kind KindOf(std::string_view path) const;
    // What the disk said of `path` itself, asked once.
    Kind KeptKindOf(std::string_view path) const;

    std::string _ROOT;
    std::string _ROOT_BACKSLASH;
    std::string _canonicalRoot;
    mutable StringMap<Kind> _kinds;
    mutable std::uint64_t _kindsChanges = 0;
    mutable std::int32_t _kindsFrame = 0;
};

}  // namespace Vorn::Core::FileSystem
