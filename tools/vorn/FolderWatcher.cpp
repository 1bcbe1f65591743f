/*
 * Keeps one inotify watch per folder, because a watch does not reach into subfolders. The
 * constructor watches the whole tree, and Saved drains the queued events, turns them into paths
 * through the descriptor map and adds a watch for each folder that appears. New folders are
 * therefore picked up only while Saved is being called.
 */
#include "FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;

// IN_CREATE is needed for new folders; for a file it is ignored until the write is closed.
constexpr std::uint32_t WATCHED_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

}  // namespace

FolderWatcher::FolderWatcher(const fs::path& folder)
    : _root(fs::absolute(folder).lexically_normal()) {
    _inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_inotify < 0)
        throw IOException(std::string("Cannot watch files: ") + std::strerror(errno) + ".");
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    try {
        Watch(_root);
        for (const auto& entry : fs::recursive_directory_iterator(_root)) {
            if (entry.is_directory())
                Watch(entry.path());
        }
    } catch (...) {
        ::close(_inotify);
        throw;
    }
}

FolderWatcher::~FolderWatcher() {
    ::close(_inotify);
}

void FolderWatcher::Watch(const fs::path& folder) {
    int descriptor = inotify_add_watch(_inotify, folder.c_str(), WATCHED_EVENTS);
    if (descriptor < 0)
        throw IOException("Cannot watch " + folder.string() + ": " + std::strerror(errno) + ".");
    // A folder renamed within the tree keeps its descriptor, so this replaces its old path.
    _watched[descriptor] = folder;
}

std::vector<fs::path> FolderWatcher::Saved() {
    alignas(inotify_event) char buffer[16 * 1024];
    std::vector<fs::path> saved;
    for (;;) {
        ssize_t length = ::read(_inotify, buffer, sizeof buffer);
        // The descriptor is non-blocking: an empty queue gives -1, which ends the loop.
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: a 16-byte header plus `len` bytes of padded name. Stepping
            // on before the tests lets them use `continue`.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto folder = _watched.find(event->wd);
            // An event without a name concerns the watched folder itself, and a queue overflow
            // carries descriptor -1, which is not in the map.
            if (folder == _watched.end() || event->len == 0)
                continue;
            fs::path path = folder->second / event->name;
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    Watch(path);
                continue;
            }
            // A file counts once it has been written and closed (or moved into place).
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                saved.push_back(path);
        }
    }
    return saved;
}

}  // namespace Vorn::Tools
