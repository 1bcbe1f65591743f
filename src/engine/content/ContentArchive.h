#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace Engine {

// A ZIP archive opened read-only for content: the app package or one asset
// bundle. A bundle may itself be an entry of the app package, named
// "package.zip!assets/Bundles/x" (the form the file system gives for inner
// files); that entry is read into memory and opened from there.
// Any thread: reads are serialised by the archive's own lock.
class ContentArchive {
public:
    // Entries larger than this are refused before anything is allocated.
    static constexpr std::uint64_t MAX_ENTRY_SIZE = 512ull * 1024 * 1024;

    // Raises FileNotFoundException when no file is there, IOException when the
    // file is not a readable ZIP.
    static std::shared_ptr<ContentArchive> Open(const std::string& path);
    static std::shared_ptr<ContentArchive> OpenMemory(std::vector<std::uint8_t> bytes,
                                                      std::string path);
    ~ContentArchive();
    ContentArchive(const ContentArchive&) = delete;
    ContentArchive& operator=(const ContentArchive&) = delete;

    const std::string& path() const { return _path; }
    // File entries (folders left out), in archive order.
    const std::vector<std::string>& entryNames() const { return _names; }
    bool Contains(std::string_view name) const {
        return _index.find(std::string(name)) != _index.end();
    }
    std::optional<std::uint64_t> EntrySize(std::string_view name) const;
    // The entry's uncompressed content. Raises FileNotFoundException for a
    // missing entry and IOException for a damaged one (CRC, truncation, size).
    std::vector<std::uint8_t> Read(std::string_view name) const;

private:
    ContentArchive(std::string path, zip* archive, std::vector<std::uint8_t> memory);
    static std::shared_ptr<ContentArchive> OpenFile(const std::string& path);
    void Index();

    std::string _path;
    std::vector<std::uint8_t> _memory;  // the archive's bytes when opened from memory
    mutable std::mutex _mutex;          // guards every use of _archive
    zip* _archive;
    std::vector<std::string> _names;
    std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>> _index;  // index, size
};

// Writes a ZIP archive: the bundle writer and the tests build packages with it.
// Entries get a fixed time stamp, so the same input gives the same bytes.
// One thread at a time.
class ZipWriter {
public:
    // Raises IOException when the file cannot be created.
    explicit ZipWriter(const std::string& path);
    // Without Close() nothing is written.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void Add(const std::string& name, std::vector<std::uint8_t> bytes, bool deflate = true);
    void Add(const std::string& name, std::string_view text, bool deflate = true);
    void AddDirectory(const std::string& name);
    // Writes the archive; raises IOException on failure.
    void Close();

private:
    std::string _path;
    zip* _archive;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> _buffers;  // alive until Close
};

}  // namespace Engine
