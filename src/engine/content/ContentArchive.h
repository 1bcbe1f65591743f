#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exceptions.h"
#include "base/StringMap.h"

struct zip;
struct zip_file;

namespace Engine {

// A ZIP archive opened read-only, with libzip's consistency checks: the app
// package (for the engine's content and for the file system's inner package)
// or one asset bundle. A bundle may itself be an entry of the app package,
// named "package.zip!assets/Bundles/x" (the form the file system gives for
// inner files); that entry is read into memory and opened from there.
// Every read of an entry keeps to the size the archive declares for it, which
// may not pass MAX_ENTRY_SIZE: a small archive cannot inflate into more memory.
// Any thread: reads are serialised by the archive's own lock.
class ContentArchive : public std::enable_shared_from_this<ContentArchive> {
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

    struct Entry {
        std::uint64_t index = 0;
        std::uint64_t size = 0;  // uncompressed, as declared
        bool compressed = false;
    };
    class EntryReader;

    const std::string& path() const { return _path; }
    // File entries (folders left out), in archive order.
    const std::vector<std::string>& entryNames() const { return _names; }
    // Folder entries (names ending in '/'), in archive order.
    const std::vector<std::string>& directoryNames() const { return _directories; }
    bool Contains(std::string_view name) const { return _index.find(name) != _index.end(); }
    std::optional<std::uint64_t> EntrySize(std::string_view name) const;
    // The entry's uncompressed content. Raises FileNotFoundException for a
    // missing entry and IOException for a damaged one (CRC, truncation, size).
    std::vector<std::uint8_t> Read(std::string_view name) const;
    // A reader over the entry's content, keeping the archive open. Raises as
    // Read does for a missing entry or one larger than MAX_ENTRY_SIZE.
    std::unique_ptr<EntryReader> OpenEntry(std::string_view name) const;

private:
    ContentArchive(std::string path, zip* archive, std::vector<std::uint8_t> memory);
    static std::shared_ptr<ContentArchive> OpenFile(const std::string& path);
    void Index();
    using EntryIndex = Vorn::StringMap<Entry>;

    EntryIndex::const_iterator Lookup(std::string_view name) const;

    std::string _path;
    std::vector<std::uint8_t> _memory;  // the archive's bytes when opened from memory
    // The archive this one was an entry of, shared by the bundles read from it.
    std::shared_ptr<ContentArchive> _outer;
    mutable std::mutex _mutex;  // guards every use of _archive
    zip* _archive;
    std::vector<std::string> _names;
    std::vector<std::string> _directories;
    EntryIndex _index;
};

// Reads one entry from start to end, never past the size the archive declares.
// Content that ends before that size gives a short read (the caller may name
// the failure), and the next read raises IOException; content that goes on
// past it, or fails its CRC, raises IOException.
// One thread at a time; other readers of the same archive may run beside it.
class ContentArchive::EntryReader {
public:
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    std::string_view name() const { return _name; }
    const Entry& entry() const { return _entry; }
    std::uint64_t position() const { return _position; }
    // Fills `buffer` as far as the content goes; fewer bytes only at its end.
    std::size_t Read(std::span<std::uint8_t> buffer);

private:
    friend class ContentArchive;
    EntryReader(std::shared_ptr<const ContentArchive> archive, std::string_view name,
                const Entry& entry, zip_file* file);
    Vorn::IOException Failure(const std::string& why) const;

    std::shared_ptr<const ContentArchive> _archive;
    std::string_view _name;  // the archive's own copy, alive with it
    Entry _entry;
    zip_file* _file;
    std::uint64_t _position = 0;
    bool _ended = false;
};

}  // namespace Engine
