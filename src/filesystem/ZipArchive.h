#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filesystem/Stream.h"

struct zip;
struct zip_file;

// A ZIP archive opened read-only with libzip, and read streams over its entries.
// libzip handles are not thread-safe: the archive and its streams belong to one
// thread (the main thread, for the app package).
namespace Vorn::Core::FileSystem {

class ZipArchive : public std::enable_shared_from_this<ZipArchive> {
public:
    struct EntryInfo {
        std::uint64_t index = 0;
        std::uint64_t size = 0;  // uncompressed
        bool compressed = false;
    };

    // Fails with FileNotFoundException or IOException naming the path.
    static std::shared_ptr<ZipArchive> Open(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::uint64_t EntryCount() const;
    // The entry's full name as stored ("assets/a/b.txt", "assets/a/").
    std::string EntryName(std::uint64_t index) const;
    EntryInfo Entry(std::uint64_t index) const;
    class EntryStream;
    std::shared_ptr<EntryStream> OpenEntry(const EntryInfo& entry);

    const std::string& Path() const { return _path; }

private:
    ZipArchive(std::string path, zip* archive) : _path(std::move(path)), _archive(archive) {}

    std::string _path;
    zip* _archive;
};

// The uncompressed content of one entry; it keeps its archive open.
class ZipArchive::EntryStream final : public Stream {
public:
    EntryStream(std::shared_ptr<ZipArchive> archive, zip_file* file, const EntryInfo& entry);
    ~EntryStream() override;
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    bool IsCompressed() const { return _entry.compressed; }

    bool CanRead() const override { return _file != nullptr; }
    bool CanWrite() const override { return false; }
    bool CanSeek() const override { return false; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(_entry.size); }
    std::int64_t Position() const override { return _position; }
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> bytes) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Close() override;

private:
    std::shared_ptr<ZipArchive> _archive;
    zip_file* _file;
    EntryInfo _entry;
    std::int64_t _position = 0;
};

}  // namespace Vorn::Core::FileSystem
