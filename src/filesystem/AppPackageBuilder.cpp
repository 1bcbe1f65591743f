/*
 * Packs the assets/ and resources/ trees of a source folder, then of the framework folders, into
 * one ZIP. Build first lists everything into memory: entries holds what is reported and written,
 * files maps an entry name to its path on disk, and names drops duplicates. Both lists are then
 * sorted, and only after that is the archive opened and filled. The order of collection decides
 * who wins: the first folder to bring a name keeps it.
 */
#include "filesystem/AppPackageBuilder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

#include "base/Exceptions.h"
#include "engine/content/ZipWriter.h"
#include "filesystem/FolderListing.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

namespace {

// Media and archives that deflate would only slow down.
constexpr std::array<std::string_view, 18> STORED_EXTENSIONS = {
    "png", "jpg",  "jpeg", "webp", "gif", "ogg", "mp3", "m4a",    "aac",
    "mp4", "webm", "zip",  "gz",   "bz2", "xz",  "7z",  "bundle", "unity3d",
};

}  // namespace

bool AppPackageBuilder::IsAlreadyCompressed(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // Only what follows the last dot counts, in lower case: "assets/Map.tar.GZ" gives "gz" and is
    // stored. When the last dot sits in a folder name, as in "assets/v1.zip/readme", the rest is
    // "zip/readme", which matches nothing, so the file is deflated.
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(STORED_EXTENSIONS.begin(), STORED_EXTENSIONS.end(), extension) !=
           STORED_EXTENSIONS.end();
}

std::vector<PackedEntry> AppPackageBuilder::Build(
    const std::string& sourceFolder, const std::string& outputPath,
    const std::vector<std::string>& frameworkFolders) {
    std::vector<PackedEntry> entries;
    std::vector<std::pair<std::string, fs::path>> files;  // entry name, source
    std::set<std::string> names;
    // Adds what `folder` holds under assets/ and resources/ that is not in yet;
    // true when it has either.
    auto collect = [&](const std::string& folder) {
        bool any = false;
        for (const char* top : {"assets", "resources"}) {
            fs::path root = fs::path(folder) / top;
            std::error_code error;
            // symlink_status looks at the link itself, so a dangling link passes here and still
            // reaches the listing.
            if (!fs::exists(fs::symlink_status(root, error)))
                continue;
            // A file of that name is no root; a dangling link is refused by the listing.
            fs::file_status target = fs::status(root, error);
            if (fs::exists(target) && !fs::is_directory(target))
                continue;
            any = true;
            for (auto& item : FolderListing::List(folder, root, top)) {
                if (item.directory) {
                    // The slash is part of the name in the set, so a folder present in both source
                    // and framework gets one entry.
                    if (names.insert(item.name + "/").second)
                        entries.push_back({item.name + "/", 0, true, false});
                } else if (names.insert(item.name).second) {
                    entries.push_back(
                        {item.name, item.size, false, !IsAlreadyCompressed(item.name)});
                    files.emplace_back(item.name, std::move(item.source));
                }
            }
        }
        return any;
    };
    if (!collect(sourceFolder))
        throw ArgumentException("'" + sourceFolder + "' holds neither assets/ nor resources/.",
                                "sourceFolder");
    for (const auto& folder : frameworkFolders) {
        if (!collect(folder))
            throw ArgumentException("'" + folder + "' holds neither assets/ nor resources/.",
                                    "frameworkFolders");
    }
    // A folder's name is a prefix of its content's names, so "assets/a/" sorts ahead of
    // "assets/a/b.txt".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end());

    Engine::ZipWriter archive(outputPath);
    for (const auto& entry : entries) {
        if (entry.directory) {
            archive.AddDirectory(entry.name);
            continue;
        }
        // An empty path sorts before any other, so the search lands on the pair with this name.
        // Each file entry was added together with its pair, so there is one to find.
        auto source =
            std::lower_bound(files.begin(), files.end(), std::make_pair(entry.name, fs::path()));
        archive.AddFile(entry.name, source->second.string(), entry.deflated);
    }
    archive.Close();
    return entries;
}

}  // namespace Vorn::Core::FileSystem
