/*
 * Opens ZIP archives, from disk or from an entry of another ZIP, and hands out entry contents by
 * name. Open picks the route, and both routes end in the constructor, which builds the name index
 * once. Lookups use that index without a lock because it does not change afterwards, while reads
 * through the libzip handle take the archive's mutex. Read goes through OpenEntry and an
 * EntryReader, which holds a shared reference to its archive, so an open reader keeps the handle
 * and the entry's name valid.
 */
#include "engine/content/ContentArchive.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "base/Exceptions.h"
#include "engine/content/ZipError.h"

namespace Engine {

namespace {

// The error_code overload makes a missing or unreachable path give false instead of an exception,
// so Open can probe prefixes that do not exist.
bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Archives that hold bundles as entries, shared while any bundle read from them lives.
std::mutex outerMutex;  // guards outerArchives
// Weak references let an outer archive close with its last bundle. An expired slot stays in the
// map and is filled again when that path is next asked for.
std::unordered_map<std::string, std::weak_ptr<ContentArchive>> outerArchives;

// The lock is held across Open, so two threads asking for the same package share one archive. The
// path has already been found to be a regular file, so Open takes the OpenFile route and does not
// come back for this non-recursive mutex. If Open throws, the slot stays empty and the next call
// tries again.
std::shared_ptr<ContentArchive> OuterArchive(const std::string& path) {
    std::lock_guard lock(outerMutex);
    if (auto archive = outerArchives[path].lock())
        return archive;
    auto archive = ContentArchive::Open(path);
    outerArchives[path] = archive;
    return archive;
}

}  // namespace

// Takes ownership of the libzip handle. `memory` is empty for an archive opened from disk.
ContentArchive::ContentArchive(std::string path, zip* archive, std::vector<std::uint8_t> memory)
    : _path(std::move(path)), _memory(std::move(memory)), _archive(archive) {
    Index();
}

// The handle is closed in the destructor body, before the members go, because an archive opened
// from memory still reads from _memory until then.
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
        // For "a.zip!b!c" the loop tries "a.zip!b" first, then "a.zip" with the entry name "b!c".
        // The `bang > 0` test stops before an empty prefix and keeps `bang - 1` from wrapping.
        std::string outerPath = path.substr(0, bang);
        if (!IsRegularFile(outerPath))
            continue;
        auto outer = OuterArchive(outerPath);
        std::string entry = path.substr(bang + 1);
        // Once a prefix is a real file, shorter prefixes are not tried; a missing entry ends in
        // the exception below.
        if (!outer->Contains(entry))
            break;
        // The inner archive keeps the full "outer!entry" path, so its error messages name both
        // parts. Reading through the outer archive also applies MAX_ENTRY_SIZE to the bundle
        // itself.
        auto archive = OpenMemory(outer->Read(entry), path);
        // Keeps the outer archive open for the next bundle read from it: opening
        // it again would read its whole directory once per bundle.
        archive->_outer = std::move(outer);
        return archive;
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
    // The 0 tells libzip not to free the buffer, which stays owned by the vector.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        // The text is copied first because zip_error_fini releases the string it points to.
        std::string text = zip_error_strerror(&error);
        // libzip takes over the source only when the open succeeds, so after a failure it must be
        // freed here.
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

// Runs in the constructor, before any other thread can see the archive, so it takes no lock.
// Entries that libzip cannot describe, or that have no name, are left out.
void ContentArchive::Index() {
    zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name)
            continue;
        std::string name = stat.name;
        if (name.empty())
            continue;
        if (name.back() == '/') {
            _directories.push_back(std::move(name));
            continue;
        }
        Entry entry;
        entry.index = static_cast<std::uint64_t>(i);
        // An entry without a known size counts as 0 bytes; reading it then fails if it turns out
        // to hold content.
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entry.compressed = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE;
        // With duplicate names the first entry wins and later ones are dropped from both the index
        // and the name list. emplace copies the name, so it can still be moved afterwards.
        if (_index.emplace(name, entry).second)
            _names.push_back(std::move(name));
    }
}

std::optional<std::uint64_t> ContentArchive::EntrySize(std::string_view name) const {
    auto it = _index.find(name);
    if (it == _index.end())
        return std::nullopt;
    return it->second.size;
}

// Returns the iterator rather than the entry, so that OpenEntry can pass on the stored key, which
// lives as long as the archive, instead of the caller's view.
ContentArchive::EntryIndex::const_iterator ContentArchive::Lookup(std::string_view name) const {
    auto it = _index.find(name);
    if (it == _index.end()) {
        throw Vorn::FileNotFoundException("'" + _path + "' has no entry '" + std::string(name) +
                                          "'.");
    }
    return it;
}

std::unique_ptr<ContentArchive::EntryReader> ContentArchive::OpenEntry(
    std::string_view name) const {
    auto found = Lookup(name);
    const Entry& entry = found->second;
    // Refused before anything is inflated or allocated.
    if (entry.size > MAX_ENTRY_SIZE) {
        throw Vorn::IOException("Cannot read '" + std::string(name) + "' in '" + _path +
                                "': the entry is too large (" + std::to_string(entry.size) +
                                " bytes, at most " + std::to_string(MAX_ENTRY_SIZE) + ").");
    }
    // Covers the error text too: zip_strerror reads it from the shared handle, where another
    // thread's failure could replace it.
    std::lock_guard lock(_mutex);
    zip_file_t* file = zip_fopen_index(_archive, entry.index, 0);
    if (!file) {
        throw Vorn::IOException("Cannot read '" + std::string(name) + "' in '" + _path +
                                "': " + zip_strerror(_archive) + ".");
    }
    return std::unique_ptr<EntryReader>(
        new EntryReader(shared_from_this(), found->first, entry, file));
}

std::vector<std::uint8_t> ContentArchive::Read(std::string_view name) const {
    auto reader = OpenEntry(name);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader->entry().size));
    // If 100 bytes are declared and 60 come, the reader returns 60 without raising, and the
    // failure is named here. An empty entry still goes through the reader, which checks its end.
    if (reader->Read(bytes) < bytes.size())
        throw reader->Failure("the entry ends early");
    return bytes;
}

ContentArchive::EntryReader::EntryReader(std::shared_ptr<const ContentArchive> archive,
                                         std::string_view name, const Entry& entry, zip_file* file)
    : _archive(std::move(archive)), _name(name), _entry(entry), _file(file) {}

// The lock is a local, so it is released before the _archive member drops its reference, which may
// destroy the archive and its mutex.
ContentArchive::EntryReader::~EntryReader() {
    std::lock_guard lock(_archive->_mutex);
    zip_fclose(_file);
}

Vorn::IOException ContentArchive::EntryReader::Failure(const std::string& why) const {
    return Vorn::IOException("Cannot read '" + std::string(_name) + "' in '" + _archive->_path +
                             "': " + why + ".");
}

// A caller that reads in chunks receives the earlier ones before the CRC is known; a mismatch is
// raised by the call that reaches the declared end.
std::size_t ContentArchive::EntryReader::Read(std::span<std::uint8_t> buffer) {
    // With 100 bytes declared, 90 already read and a buffer of 64, this asks for 10.
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), _entry.size - _position));
    std::size_t done = 0;
    std::lock_guard lock(_archive->_mutex);
    // zip_fread may give fewer bytes than asked, so it is repeated until the request is met or the
    // content ends.
    while (!_ended && done < want) {
        zip_int64_t got = zip_fread(_file, buffer.data() + done, want - done);
        if (got < 0)
            throw Failure(zip_file_strerror(_file));
        if (got == 0) {
            _ended = true;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    _position += done;
    // Content that ends early yields what it has; a read that then finds
    // nothing more fails, so no reader takes a cut entry for a whole one.
    if (_ended && done == 0 && want > 0 && _position < _entry.size)
        throw Failure("the entry ends early");
    // At the declared end, one more byte must not come: that read also makes
    // libzip check the CRC of the whole entry.
    if (!_ended && _position == _entry.size) {
        // Set before the extra read so that it happens once; a later call wants 0 bytes and
        // returns 0.
        _ended = true;
        std::uint8_t extra;
        zip_int64_t got = zip_fread(_file, &extra, 1);
        if (got < 0)
            throw Failure(zip_file_strerror(_file));
        if (got > 0)
            throw Failure("the entry is longer than it says");
    }
    return done;
}

}  // namespace Engine
