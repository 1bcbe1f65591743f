/*
 * Reads ZIP archives through libzip: Open wraps the handle, Entry describes an entry by index, and
 * OpenEntry turns that description into a forward-only stream. Each stream shares ownership of its
 * archive, so the archive handle outlives the entry handles opened from it. libzip failures in
 * opening or reading become exceptions that carry its error text.
 */
#include "filesystem/ZipArchive.h"

#include <zip.h>

#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

std::shared_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        if (error == ZIP_ER_NOENT)
            throw FileNotFoundException("Could not find file '" + path + "'.");
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        // The text belongs to `detail`, so it is copied before zip_error_fini releases it.
        std::string reason = zip_error_strerror(&detail);
        zip_error_fini(&detail);
        throw IOException("Could not open the archive '" + path + "': " + reason + ".");
    }
    // make_shared cannot reach the private constructor. The archive must be owned by a shared_ptr,
    // because OpenEntry calls shared_from_this.
    return std::shared_ptr<ZipArchive>(new ZipArchive(path, archive));
}

ZipArchive::~ZipArchive() {
    zip_discard(_archive);
}

std::uint64_t ZipArchive::EntryCount() const {
    zip_int64_t count = zip_get_num_entries(_archive, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string ZipArchive::EntryName(std::uint64_t index) const {
    const char* name = zip_get_name(_archive, index, ZIP_FL_ENC_GUESS);
    return name == nullptr ? std::string() : std::string(name);
}

ZipArchive::EntryInfo ZipArchive::Entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, index, 0, &stat) != 0) {
        throw IOException("Could not read entry " + std::to_string(index) + " of '" + _path + "'.");
    }
    EntryInfo info;
    info.index = index;
    // libzip sets a bit in `valid` for each field it filled in. Without that bit the size is given
    // as 0 and the entry as not compressed.
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    info.compressed = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE;
    return info;
}

std::shared_ptr<ZipArchive::EntryStream> ZipArchive::OpenEntry(const EntryInfo& entry) {
    zip_file_t* file = zip_fopen_index(_archive, entry.index, 0);
    if (file == nullptr) {
        throw IOException("Could not open entry '" + EntryName(entry.index) + "' of '" + _path +
                          "': " + zip_strerror(_archive) + ".");
    }
    return std::make_shared<EntryStream>(shared_from_this(), file, entry);
}

ZipArchive::EntryStream::EntryStream(std::shared_ptr<ZipArchive> archive, zip_file* file,
                                     const EntryInfo& entry)
    : _archive(std::move(archive)), _file(file), _entry(entry) {}

ZipArchive::EntryStream::~EntryStream() {
    // This body runs before the members are destroyed, so the entry handle is closed while
    // _archive still keeps the archive open.
    Close();
}

// Keeps calling zip_fread until the buffer is full or the entry ends, so a short count means the
// end. A 10-byte entry read through a 4-byte buffer gives 4, 4, 2 and then 0.
std::size_t ZipArchive::EntryStream::Read(std::span<std::uint8_t> buffer) {
    if (_file == nullptr)
        throw InvalidOperationException("Cannot access a closed stream.");
    std::size_t total = 0;
    while (total < buffer.size()) {
        zip_int64_t count = zip_fread(_file, buffer.data() + total, buffer.size() - total);
        if (count < 0) {
            throw IOException("Could not read entry '" + _archive->EntryName(_entry.index) +
                              "': " + zip_file_strerror(_file) + ".");
        }
        if (count == 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    _position += static_cast<std::int64_t>(total);
    return total;
}

void ZipArchive::EntryStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperationException("Stream does not support writing.");
}

std::int64_t ZipArchive::EntryStream::Seek(std::int64_t, SeekOrigin) {
    throw InvalidOperationException("Stream does not support seeking.");
}

void ZipArchive::EntryStream::Close() {
    if (_file != nullptr) {
        zip_fclose(_file);
        // The null pointer makes a second Close, or the destructor after Close, do nothing, and it
        // is what Read and CanRead test.
        _file = nullptr;
    }
}

}  // namespace Vorn::Core::FileSystem
