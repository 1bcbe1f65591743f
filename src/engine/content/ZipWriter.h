#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace Engine {

// Writes a ZIP archive: app packages (`vorn pack`), asset bundles and the
// archives tests build. Entries get a fixed time stamp, so the same input gives
// the same bytes. libzip writes beside the target and renames on Close, so a
// failed write leaves no half archive. One thread at a time.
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
    // The content of the file at `sourcePath`, read when Close writes the archive.
    void AddFile(const std::string& name, const std::string& sourcePath, bool deflate = true);
    void AddDirectory(const std::string& name);
    // Writes the archive; raises IOException on failure.
    void Close();

private:
    zip* Archive() const;
    void Commit(const std::string& name, zip_source* source, bool deflate);

    std::string _path;
    zip* _archive;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> _buffers;  // alive until Close
};

}  // namespace Engine
