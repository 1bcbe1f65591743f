/*
 * Writes new content to a uniquely named sibling file and gives it the target's name as the last
 * step. The constructor creates the sibling, callers write through Stream, and Commit syncs,
 * closes and moves it. _committed tells the destructor whether the sibling is still there to be
 * removed.
 */
#include "filesystem/AtomicFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

namespace {

// Process id and counter keep writers of one target apart: "a.txt" becomes "a.txt.tmp-812-0", then
// "a.txt.tmp-812-1".
std::string TemporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

AtomicFile::AtomicFile(std::string targetPath)
    : _targetPath(std::move(targetPath)), _tempPath(TemporaryPathFor(_targetPath)) {
    _stream = std::make_unique<FileStream>(_tempPath, FileMode::CreateNew, FileAccess::ReadWrite);
}

AtomicFile::~AtomicFile() {
    if (_committed)
        return;
    _stream.reset();
    ::unlink(_tempPath.c_str());
    DiskChanges::Note();
}

void AtomicFile::Commit(bool replaceExisting) {
    // The sync comes before the move, so the target's name is not given to content that has yet to
    // reach the disk.
    _stream->FlushToDisk();
    _stream->Close();
    if (replaceExisting) {
        if (std::rename(_tempPath.c_str(), _targetPath.c_str()) != 0) {
            throw IOException(std::string(std::strerror(errno)) + " : '" + _targetPath + "'");
        }
    } else if (::link(_tempPath.c_str(), _targetPath.c_str()) == 0) {
        // A hard link never replaces: the target appears whole or not at all.
        ::unlink(_tempPath.c_str());
    } else {
        // Saved at once, because access may overwrite errno.
        int error = errno;
        if (error == EEXIST || ::access(_targetPath.c_str(), F_OK) == 0) {
            throw IOException("The file '" + _targetPath + "' already exists.");
        }
        // File systems without hard links: check, then rename.
        if (std::rename(_tempPath.c_str(), _targetPath.c_str()) != 0) {
            throw IOException(std::string(std::strerror(errno)) + " : '" + _targetPath + "'");
        }
    }
    // Set only after the move; a throw above leaves it false, and the destructor then removes the
    // temporary file.
    _committed = true;
    DiskChanges::Note();
}

void AtomicFile::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFile file(path);
    file.Stream().Write(bytes);
    file.Commit();
}

}  // namespace Vorn::Core::FileSystem
