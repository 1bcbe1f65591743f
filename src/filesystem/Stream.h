#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A byte stream in the platform's manner: what VFileSystem hands out for real
// files and for entries of the app package. One thread at a time.
namespace Vorn {

// The platform's file-open modes and access kinds, with their usual numbers.
enum class FileMode : std::int32_t {
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6
};
enum class FileAccess : std::int32_t { Read = 1, Write = 2, ReadWrite = 3 };
enum class SeekOrigin : std::int32_t { Begin = 0, Current = 1, End = 2 };

class Stream {
public:
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    virtual bool CanSeek() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    // Reads up to buffer.size() bytes; fewer only at the end of the content.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void Flush() {}
    // Releases the handle; later calls fail. Destruction closes too.
    virtual void Close() = 0;

    // Reads from the current position to the end.
    std::vector<std::uint8_t> ReadToEnd();
};

}  // namespace Vorn
