/*
 * Builds a ZIP archive through one libzip handle that is open from the constructor until Close or
 * the destructor. The Add methods turn their input into a libzip source and pass it to Commit,
 * which registers the entry with its compression and fixed date. Contents are read only when Close
 * runs, so byte buffers are held until then.
 */
#include "engine/content/ZipWriter.h"

#include <zip.h>

#include "base/Exceptions.h"
#include "engine/content/ZipError.h"

namespace Engine {

namespace {
constexpr zip_uint16_t FIXED_DATE = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, in DOS form
}

ZipWriter::ZipWriter(const std::string& path) : _path(path) {
    int code = 0;
    _archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!_archive)
        throw Vorn::IOException("Cannot create '" + path + "': " + ZipErrorText(code) + ".");
}

// The handle is null after Close, so only an unclosed archive is discarded here. The buffers are
// members and are still alive at this point.
ZipWriter::~ZipWriter() {
    if (_archive)
        zip_discard(_archive);
}

zip* ZipWriter::Archive() const {
    if (!_archive)
        throw Vorn::InvalidOperationException("The archive '" + _path + "' is closed.");
    return _archive;
}

void ZipWriter::Add(const std::string& name, std::vector<std::uint8_t> bytes, bool deflate) {
    zip* archive = Archive();
    // libzip borrows this memory without copying it (the final 0 below says it must not free it),
    // so the bytes need an owner until Close.
    _buffers.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)));
    const auto& buffer = *_buffers.back();
    Commit(name, zip_source_buffer(archive, buffer.data(), buffer.size(), 0), deflate);
}

// Takes over `source`. A successful zip_file_add passes it to the archive; after a failure it
// still belongs to the caller and is freed here. A null source, from a failed creation, goes down
// the same error path.
void ZipWriter::Commit(const std::string& name, zip_source* source, bool deflate) {
    zip_int64_t index =
        source ? zip_file_add(_archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (source)
            zip_source_free(source);
        throw Vorn::IOException("Cannot add '" + name + "' to '" + _path +
                                "': " + zip_strerror(_archive) + ".");
    }
    auto entry = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(_archive, entry, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_dostime(_archive, entry, 0, FIXED_DATE, 0);
}

void ZipWriter::Add(const std::string& name, std::string_view text, bool deflate) {
    Add(name, std::vector<std::uint8_t>(text.begin(), text.end()), deflate);
}

void ZipWriter::AddFile(const std::string& name, const std::string& sourcePath, bool deflate) {
    Commit(name, zip_source_file(Archive(), sourcePath.c_str(), 0, -1), deflate);
}

void ZipWriter::AddDirectory(const std::string& name) {
    zip_int64_t index = zip_dir_add(Archive(), name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        throw Vorn::IOException("Cannot add '" + name + "' to '" + _path +
                                "': " + zip_strerror(_archive) + ".");
    }
    zip_file_set_dostime(_archive, static_cast<zip_uint64_t>(index), 0, FIXED_DATE, 0);
}

void ZipWriter::Close() {
    if (!_archive)
        return;
    // A failed zip_close leaves the archive open, so it has to be discarded. The error text is
    // copied first because it belongs to the handle.
    if (zip_close(_archive) != 0) {
        std::string error = zip_strerror(_archive);
        zip_discard(_archive);
        _archive = nullptr;
        throw Vorn::IOException("Cannot write '" + _path + "': " + error + ".");
    }
    _archive = nullptr;
    _buffers.clear();
}

}  // namespace Engine
