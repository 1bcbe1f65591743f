#pragma once

#include <memory>

#include "engine/content/ContentArchive.h"
#include "filesystem/Stream.h"

// The uncompressed content of one app package entry as a read stream. It
// keeps the archive open and, like the archive's reader, never reads past the
// entry's declared size. One thread at a time.
namespace Vorn::Core::FileSystem {

class EntryStream final : public Stream {
public:
    explicit EntryStream(std::unique_ptr<Engine::ContentArchive::EntryReader> reader);

    bool IsCompressed() const { return _reader && _entry.compressed; }

    bool CanRead() const override { return _reader != nullptr; }
    bool CanWrite() const override { return false; }
    bool CanSeek() const override { return false; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(_entry.size); }
    std::int64_t Position() const override { return _position; }
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> bytes) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Close() override;

private:
    std::unique_ptr<Engine::ContentArchive::EntryReader> _reader;
    Engine::ContentArchive::Entry _entry;
    std::int64_t _position = 0;
};

}  // namespace Vorn::Core::FileSystem
