#include "engine/content/ContentArchive.h"

#include <zip.h>

#include <filesystem>

#include "base/Exceptions.h"

namespace Engine {

namespace {

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Archives that hold bundles as entries, shared while any bundle read from them lives.
std::mutex outerMutex;  // guards outerArchives
std::unordered_map<std::string, std::weak_ptr<ContentArchive>> outerArchives;

std::shared_ptr<ContentArchive> OuterArchive(const std::string& path) {
    std::lock_guard lock(outerMutex);
    if (auto archive = outerArchives[path].lock())
        return archive;
    auto archive = ContentArchive::Open(path);
    outerArchives[path] = archive;
    return archive;
}

}  // namespace

ContentArchive::ContentArchive(std::string path, zip* archive, std::vector<std::uint8_t> memory)
    : _path(std::move(path)), _memory(std::move(memory)), _archive(archive) {
    Index();
}

ContentArchive::~ContentArchive() {
    if (_archive)
        zip_discard(_archive);
}

std::shared_ptr<ContentArchive> ContentArchive::Open(const std::string& path) {
    if (IsRegularFile(path))
        return OpenFile(path);
    // "outer.zip!entry": the longest prefix that is a file names the outer archive.
    for (auto bang = path.rfind('!'); bang != std::string::npos && bang > 0;
         bang = path.rfind('!', bang - 1)) {
        std::string outerPath = path.substr(0, bang);
        if (!IsRegularFile(outerPath))
            continue;
        auto outer = OuterArchive(outerPath);
        std::string entry = path.substr(bang + 1);
        if (!outer->Contains(entry))
            break;
        return OpenMemory(outer->Read(entry), path);
    }
    throw Vorn::FileNotFoundException("Could not find file '" + path + "'.");
}

std::shared_ptr<ContentArchive> ContentArchive::OpenFile(const std::string& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        throw Vorn::IOException("'" + path + "' is not a readable archive: " + ZipErrorText(code) +
                                ".");
    return std::shared_ptr<ContentArchive>(new ContentArchive(path, archive, {}));
}

std::shared_ptr<ContentArchive> ContentArchive::OpenMemory(std::vector<std::uint8_t> bytes,
                                                           std::string path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        std::string text = zip_error_strerror(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw Vorn::IOException("'" + path + "' is not a readable archive: " + text + ".");
    }
    zip_error_fini(&error);
    // The vector's buffer does not move with the vector, so the source stays valid.
    return std::shared_ptr<ContentArchive>(
        new ContentArchive(std::move(path), archive, std::move(bytes)));
}

void ContentArchive::Index() {
    zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name)
            continue;
        std::string name = stat.name;
        if (name.empty() || name.back() == '/')
            continue;
        if (_index.emplace(name, std::make_pair(static_cast<std::uint64_t>(i), stat.size)).second) {
            _names.push_back(std::move(name));
        }
    }
}

std::optional<std::uint64_t> ContentArchive::EntrySize(std::string_view name) const {
    auto it = _index.find(std::string(name));
    if (it == _index.end())
        return std::nullopt;
    return it->second.second;
}

std::vector<std::uint8_t> ContentArchive::Read(std::string_view name) const {
    auto it = _index.find(std::string(name));
    if (it == _index.end()) {
        throw Vorn::FileNotFoundException("'" + _path + "' has no entry '" + std::string(name) +
                                          "'.");
    }
    auto [index, size] = it->second;
    auto fail = [&](const std::string& why) {
        return Vorn::IOException("Cannot read '" + std::string(name) + "' in '" + _path +
                                 "': " + why + ".");
    };
    if (size > MAX_ENTRY_SIZE)
        throw fail("the entry is too large");
    std::lock_guard lock(_mutex);
    zip_file_t* file = zip_fopen_index(_archive, index, 0);
    if (!file)
        throw fail(zip_strerror(_archive));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    std::string error;
    while (done < bytes.size()) {
        zip_int64_t got = zip_fread(file, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            error = zip_file_strerror(file);
            break;
        }
        if (got == 0) {
            error = "the entry ends early";
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // A read past the declared size makes libzip check the CRC of the whole entry.
    if (error.empty()) {
        std::uint8_t extra;
        zip_int64_t got = zip_fread(file, &extra, 1);
        if (got < 0)
            error = zip_file_strerror(file);
        if (got > 0)
            error = "the entry is longer than it says";
    }
    zip_fclose(file);
    if (!error.empty())
        throw fail(error);
    return bytes;
}

ZipWriter::ZipWriter(const std::string& path) : _path(path) {
    int code = 0;
    _archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!_archive)
        throw Vorn::IOException("Cannot create '" + path + "': " + ZipErrorText(code) + ".");
}

ZipWriter::~ZipWriter() {
    if (_archive)
        zip_discard(_archive);
}

void ZipWriter::Add(const std::string& name, std::vector<std::uint8_t> bytes, bool deflate) {
    if (!_archive)
        throw Vorn::InvalidOperationException("The archive '" + _path + "' is closed.");
    _buffers.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)));
    const auto& buffer = *_buffers.back();
    zip_source_t* source = zip_source_buffer(_archive, buffer.data(), buffer.size(), 0);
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
    zip_file_set_dostime(_archive, entry, 0, (0 << 9) | (1 << 5) | 1, 0);  // 1980-01-01 00:00
}

void ZipWriter::Add(const std::string& name, std::string_view text, bool deflate) {
    Add(name, std::vector<std::uint8_t>(text.begin(), text.end()), deflate);
}

void ZipWriter::AddDirectory(const std::string& name) {
    if (!_archive)
        throw Vorn::InvalidOperationException("The archive '" + _path + "' is closed.");
    zip_int64_t index = zip_dir_add(_archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        throw Vorn::IOException("Cannot add '" + name + "' to '" + _path +
                                "': " + zip_strerror(_archive) + ".");
    }
    zip_file_set_dostime(_archive, static_cast<zip_uint64_t>(index), 0, (0 << 9) | (1 << 5) | 1, 0);
}

void ZipWriter::Close() {
    if (!_archive)
        return;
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
