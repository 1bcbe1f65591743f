/*
 * Walks a folder tree by recursion and gives up with an exception at the first entry it cannot
 * take. List makes one Walk per call, and Add resolves, judges and records each path before going
 * down into it if it is a folder. Walk keeps two things for these judgements: the canonical
 * folder, which links must not leave, and the chain of folders now open, which shows loops.
 */
#include "filesystem/FolderListing.h"

#include <algorithm>

#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

namespace {

class Walk {
public:
    explicit Walk(const fs::path& folder)
        : _folder(folder.string()), _canonicalFolder(fs::canonical(folder)) {}

    std::vector<ListedItem> items;

    void Add(const fs::path& path, const std::string& name) {
        // Does not follow a link, so a link is recognised as one before its target is judged.
        fs::file_status status = fs::symlink_status(path);
        // Real paths, links resolved, so that a loop shows however it is named.
        std::error_code error;
        fs::path real = fs::canonical(path, error);
        if (fs::is_symlink(status)) {
            if (error)
                throw IOException("'" + path.string() + "' is a dangling link.");
            if (!Inside(real)) {
                throw IOException("'" + path.string() + "' links to '" + real.string() +
                                  "', outside the folder '" + _folder + "'.");
            }
            // From here on the link counts as its target, and may be a folder or a file like any
            // other entry.
            status = fs::status(real);
        } else if (error) {
            throw IOException("Cannot read '" + path.string() + "': " + error.message() + ".");
        }
        if (fs::is_directory(status)) {
            // Only folders still open count. With /r and /r/a open, a link to /r raises, while a
            // link to /r/b is listed again under the link's name.
            if (std::find(_chain.begin(), _chain.end(), real) != _chain.end())
                throw IOException("'" + path.string() + "' links back into its own folder.");
            items.push_back({name, real, true, 0});
            _chain.push_back(real);
            // The real folder is read, but the path passed down keeps the link's own name, so
            // messages show where the entry was met.
            for (const auto& item : fs::directory_iterator(real))
                Add(path / item.path().filename(), name + "/" + item.path().filename().string());
            _chain.pop_back();
        } else if (fs::is_regular_file(status)) {
            items.push_back({name, real, false, static_cast<std::uint64_t>(fs::file_size(real))});
        } else {
            throw IOException("'" + path.string() + "' is " + Kind(status) +
                              ", neither a file nor a folder.");
        }
    }

private:
    bool Inside(const fs::path& real) const {
        // Compares whole path components, not characters: /a/b holds /a/b/c and /a/b itself, but
        // not /a/bc.
        auto [end, at] = std::mismatch(_canonicalFolder.begin(), _canonicalFolder.end(),
                                       real.begin(), real.end());
        return end == _canonicalFolder.end();
    }

    static std::string Kind(fs::file_status status) {
        switch (status.type()) {
            case fs::file_type::fifo:
                return "a FIFO";
            case fs::file_type::socket:
                return "a socket";
            case fs::file_type::block:
            case fs::file_type::character:
                return "a device";
            default:
                return "of an unknown kind";
        }
    }

    std::string _folder;
    fs::path _canonicalFolder;
    std::vector<fs::path> _chain;  // the real folders being walked, outermost first
};

}  // namespace

std::vector<ListedItem> FolderListing::List(const fs::path& folder, const fs::path& start,
                                            const std::string& name) {
    Walk walk(folder);
    walk.Add(start, name);
    return std::move(walk.items);
}

}  // namespace Vorn::Core::FileSystem
