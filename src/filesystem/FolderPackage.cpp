/*
 * Answers lookups and reads for the files below one real folder. Existence questions go through
 * KindOf, which steps down the path and takes each answer from the map or, once, from the disk.
 * Reads first ask the same way for a regular file, then check where its links lead, and only then
 * open it. The map is changed by const lookups and holds for one DiskChanges count within one
 * frame. Enumerate does not use it and reads the folder each time.
 */
#include "filesystem/FolderPackage.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "engine/Time.h"
#include "filesystem/FileStream.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

FolderPackage::FolderPackage(std::string root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error || !fs::is_directory(root)) {
        throw IOException("Could not create the folder '" + root + "': " + error.message() + ".");
    }
    // Links in the root itself are resolved here, so that CheckedRealPath compares two resolved
    // paths.
    _canonicalRoot = fs::weakly_canonical(fs::absolute(root)).string();
    _ROOT_BACKSLASH = root + "/";
    _ROOT = std::move(root);
    DiskChanges::Note();
}

FolderPackage::Kind FolderPackage::KindOf(std::string_view path) const {
    // The count is read before the disk: a change finished meanwhile moves it
    // past what is kept, and the next lookup asks again.
    std::uint64_t changes = DiskChanges::Count();
    std::int32_t frame = Engine::Time::frameCount();
    // The size is tested once per lookup, before the walk, so the map can pass 131072 entries by
    // the few that one path adds.
    if (changes != _kindsChanges || frame != _kindsFrame || _kinds.size() >= MAX_KEPT_KINDS) {
        _kinds.clear();
        _kindsChanges = changes;
        _kindsFrame = frame;
    }
    // From the top folder down: under a folder that is not there nothing is,
    // and one answer for it serves every path beneath.
    for (std::size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
        // "a/b/c" asks for "a", "a/b" and "a/b/c" in turn. An empty path has no slash and asks for
        // the root at once.
        bool whole = slash == std::string_view::npos;
        Kind kind = KeptKindOf(whole ? path : path.substr(0, slash));
        if (whole)
            return kind;
        // A file in the way ends the walk too: below "a.txt" nothing can exist.
        if (kind != Kind::Directory)
            return Kind::Missing;
    }
}

FolderPackage::Kind FolderPackage::KeptKindOf(std::string_view path) const {
    if (auto kept = _kinds.find(path); kept != _kinds.end())
        return kept->second;
    // Plain stat: a std::filesystem::path costs more than the call itself.
    struct stat info;
    Kind kind = Kind::Missing;
    // stat follows links, so a link has the kind of its target. A failed call, a FIFO or a device
    // all count as Missing.
    if (::stat(RealPath(path).c_str(), &info) == 0) {
        kind = S_ISREG(info.st_mode)   ? Kind::File
               : S_ISDIR(info.st_mode) ? Kind::Directory
                                       : Kind::Missing;
    }
    _kinds.emplace(path, kind);
    return kind;
}

bool FolderPackage::ExistsFile(std::string_view path) const {
    return KindOf(path) == Kind::File;
}

bool FolderPackage::ExistsDirectory(std::string_view path) const {
    return KindOf(path) == Kind::Directory;
}

std::string FolderPackage::CheckedRealPath(std::string_view path) const {
    std::string real = RealPath(path);
    std::error_code error;
    // Resolves the part that exists and keeps the rest as written, so a file yet to be created can
    // be checked too.
    fs::path resolved = fs::weakly_canonical(fs::absolute(real), error);
    std::string text = resolved.string();
    // The text after the root must be empty or start with '/': root /d/pkg admits /d/pkg/a but not
    // /d/pkg2/a.
    bool inside = !error && text.compare(0, _canonicalRoot.size(), _canonicalRoot) == 0 &&
                  (text.size() == _canonicalRoot.size() || text[_canonicalRoot.size()] == '/');
    if (!inside) {
        throw ArgumentException(
            "The path '" + std::string(path) + "' leads out of the package root.", "virtualPath");
    }
    return real;
}

std::string FolderPackage::FileToRead(std::string_view path) const {
    if (!ExistsFile(path))
        return {};
    return CheckedRealPath(path);
}

std::shared_ptr<Stream> FolderPackage::OpenRead(std::string_view path) const {
    std::string real = FileToRead(path);
    // Empty can only mean no file, since a real path holds at least the root's '/'.
    if (real.empty())
        return nullptr;
    return std::make_shared<FileStream>(real, FileMode::Open, FileAccess::Read);
}

std::vector<std::uint8_t> FolderPackage::ReadAll(std::string_view path) const {
    auto stream = OpenRead(path);
    if (!stream)
        throw FileNotFoundException("Could not find file '" + std::string(path) + "'.");
    return stream->ReadToEnd();
}

std::vector<std::string> FolderPackage::Enumerate(std::string_view folder) const {
    std::set<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error while stepping ends the
    // loop with the names found so far.
    for (fs::directory_iterator it(CheckedRealPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        names.insert(it->is_directory(error) ? name + "/" : name);
    }
    return {names.begin(), names.end()};
}

}  // namespace Vorn::Core::FileSystem
