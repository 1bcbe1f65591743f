#pragma once

#include <string>

#include "filesystem/Stream.h"

// A real file opened with the platform's mode and access rules. Other readers may
// open the same file meanwhile. One thread at a time.
namespace Vorn {

class FileStream final : public Stream {
public:
    // Fails with FileNotFoundException (Open, Truncate on a missing file),
    // IOException (CreateNew on an existing file, a missing folder, permissions)
    // or ArgumentException (a mode that needs writing with read access).
    FileStream(const std::string& path, FileMode mode, FileAccess access);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool CanRead() const override;
    bool CanWrite() const override;
    bool CanSeek() const override { return _fd >= 0; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> bytes) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Flush() override;
    void Close() override;
    // Waits until the written bytes are on the disk.
    void FlushToDisk();
    // Cuts or extends the file to `length` bytes.
    void SetLength(std::int64_t length);

    const std::string& Name() const { return _path; }

private:
    void CheckOpen() const;

    std::string _path;
    FileAccess _access;
    int _fd = -1;
};

}  // namespace Vorn
