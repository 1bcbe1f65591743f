/*
 * Wraps one POSIX file descriptor as a stream. The constructor checks mode against access, turns
 * both into open flags and opens the file; reads, writes and seeks then share the descriptor's own
 * offset, with no buffer in between. A descriptor of -1 means closed, which CheckOpen turns into
 * an exception before data or position is touched. Failed system calls are mostly translated by
 * ThrowIo.
 */
#include "filesystem/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"

namespace Vorn {

namespace {

const char* ModeName(FileMode mode) {
    switch (mode) {
        case FileMode::CreateNew:
            return "CreateNew";
        case FileMode::Create:
            return "Create";
        case FileMode::Open:
            return "Open";
        case FileMode::OpenOrCreate:
            return "OpenOrCreate";
        case FileMode::Truncate:
            return "Truncate";
        case FileMode::Append:
            return "Append";
    }
    // Reached for a value outside the enum combined with Read access, since that check runs before
    // the constructor's switch rejects the mode.
    return "?";
}

[[noreturn]] void ThrowIo(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            throw FileNotFoundException("Could not find file '" + path + "'.");
        case EEXIST:
            throw IOException("The file '" + path + "' already exists.");
        case EACCES:
        case EPERM:
            throw IOException("Access to the path '" + path + "' is denied.");
        default:
            throw IOException(std::string(std::strerror(error)) + " : '" + path + "'");
    }
}

}  // namespace

FileStream::FileStream(const std::string& path, FileMode mode, FileAccess access)
    : _path(path), _access(access) {
    bool writes = access != FileAccess::Read;
    // The other modes create, empty or extend a file, which read access does not cover.
    // OpenOrCreate passes, so a read-only open may still create an empty file.
    if (!writes && mode != FileMode::Open && mode != FileMode::OpenOrCreate) {
        throw ArgumentException(std::string("Combining FileMode: ") + ModeName(mode) +
                                    " with FileAccess: Read is invalid.",
                                "access");
    }
    if (mode == FileMode::Append && access != FileAccess::Write) {
        throw ArgumentException("Append access can be requested only in write-only mode.",
                                "access");
    }
    int flags = O_CLOEXEC | (access == FileAccess::Read    ? O_RDONLY
                             : access == FileAccess::Write ? O_WRONLY
                                                           : O_RDWR);
    switch (mode) {
        case FileMode::CreateNew:
            // O_EXCL makes the check and the creation one step: of two callers racing for a path,
            // one gets EEXIST.
            flags |= O_CREAT | O_EXCL;
            break;
        case FileMode::Create:
            flags |= O_CREAT | O_TRUNC;
            break;
        case FileMode::Open:
            break;
        case FileMode::OpenOrCreate:
            flags |= O_CREAT;
            break;
        case FileMode::Truncate:
            flags |= O_TRUNC;
            break;
        case FileMode::Append:
            flags |= O_CREAT;
            break;
        default:
            throw ArgumentOutOfRangeException("mode");
    }
    _fd = ::open(path.c_str(), flags, 0644);
    if (_fd < 0) {
        // Copied before anything else runs, as building the message could change errno.
        int error = errno;
        // A missing folder on the way is not a missing file.
        if (error == ENOENT && (flags & O_CREAT)) {
            throw IOException("Could not find a part of the path '" + path + "'.");
        }
        ThrowIo(error, path);
    }
    struct stat info {};
    // Opening a folder read-only succeeds on POSIX systems, so it has to be turned away here. The
    // descriptor is closed by hand because the destructor does not run when a constructor throws.
    if (::fstat(_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(_fd);
        _fd = -1;
        throw IOException("Access to the path '" + path + "' is denied.");
    }
    // The offset is moved to the end once, at opening. O_APPEND is not set, so a later Seek
    // changes where writes land.
    if (mode == FileMode::Append)
        ::lseek(_fd, 0, SEEK_END);
    // Noted at opening, since creating or truncating has by now changed the disk even if no byte
    // is ever written.
    if (writes)
        DiskChanges::Note();
}

FileStream::~FileStream() {
    Close();
}

void FileStream::CheckOpen() const {
    if (_fd < 0)
        throw InvalidOperationException("Cannot access a closed file.");
}

bool FileStream::CanRead() const {
    return _fd >= 0 && _access != FileAccess::Write;
}
bool FileStream::CanWrite() const {
    return _fd >= 0 && _access != FileAccess::Read;
}

std::int64_t FileStream::Length() const {
    CheckOpen();
    struct stat info {};
    if (::fstat(_fd, &info) != 0)
        ThrowIo(errno, _path);
    return info.st_size;
}

std::int64_t FileStream::Position() const {
    CheckOpen();
    return ::lseek(_fd, 0, SEEK_CUR);
}

std::size_t FileStream::Read(std::span<std::uint8_t> buffer) {
    CheckOpen();
    if (!CanRead())
        throw InvalidOperationException("Stream does not support reading.");
    std::size_t total = 0;
    // One read may return less than was asked for, so it repeats until the buffer is full or the
    // file ends. With 10 bytes asked and 6 left, the calls return 6 and then 0, and the result is
    // 6. A short count therefore means the end was reached, and 0 for a non-empty buffer means
    // nothing was left.
    while (total < buffer.size()) {
        ssize_t count = ::read(_fd, buffer.data() + total, buffer.size() - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowIo(errno, _path);
        if (count == 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    return total;
}

void FileStream::Write(std::span<const std::uint8_t> bytes) {
    CheckOpen();
    if (!CanWrite())
        throw InvalidOperationException("Stream does not support writing.");
    std::size_t total = 0;
    // A write may also be cut short; the next round continues after the bytes already taken. If a
    // later round fails, the earlier bytes stay in the file.
    while (total < bytes.size()) {
        ssize_t count = ::write(_fd, bytes.data() + total, bytes.size() - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowIo(errno, _path);
        total += static_cast<std::size_t>(count);
    }
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    CheckOpen();
    int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                 : origin == SeekOrigin::Current ? SEEK_CUR
                                                 : SEEK_END;
    // Going past the end is allowed by lseek and does not change the length; a write there leaves
    // a gap that reads as zeros.
    off_t position = ::lseek(_fd, offset, whence);
    if (position < 0)
        throw IOException(
            "An attempt was made to move the position before the beginning of the stream.");
    return position;
}

void FileStream::Flush() {
    // Writes go straight to the file: nothing is held back here.
    CheckOpen();
}

void FileStream::FlushToDisk() {
    CheckOpen();
    // Waits until the system reports the content as stored, which Flush does not do.
    if (::fsync(_fd) != 0)
        ThrowIo(errno, _path);
}

void FileStream::SetLength(std::int64_t length) {
    CheckOpen();
    // Cuts the file or extends it with zeros. The offset stays where it was, even if that is now
    // past the end.
    if (::ftruncate(_fd, length) != 0)
        ThrowIo(errno, _path);
}

void FileStream::Close() {
    // The check makes a second call harmless, as when the destructor follows an explicit Close;
    // without it a number since reused for another file could be closed.
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

}  // namespace Vorn
