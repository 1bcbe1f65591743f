#include "filesystem/AppPackageBuilder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>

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
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(STORED_EXTENSIONS.begin(), STORED_EXTENSIONS.end(), extension) !=
           STORED_EXTENSIONS.end();
}

std::vector<PackedEntry> AppPackageBuilder::Build(const std::string& sourceFolder,
                                                  const std::string& outputPath) {
    std::vector<PackedEntry> entries;
    std::vector<std::pair<std::string, fs::path>> files;  // entry name, source
    bool anyRoot = false;
    for (const char* top : {"assets", "resources"}) {
        fs::path root = fs::path(sourceFolder) / top;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(root, error)))
            continue;
        // A file of that name is no root; a dangling link is refused by the walk.
        fs::file_status target = fs::status(root, error);
        if (fs::exists(target) && !fs::is_directory(target))
            continue;
        anyRoot = true;
        for (auto& item : FolderListing::List(sourceFolder, root, top)) {
            if (item.directory) {
                entries.push_back({item.name + "/", 0, true, false});
            } else {
                entries.push_back({item.name, item.size, false, !IsAlreadyCompressed(item.name)});
                files.emplace_back(item.name, std::move(item.source));
            }
        }
    }
    if (!anyRoot)
        throw ArgumentException("'" + sourceFolder + "' holds neither assets/ nor resources/.",
                                "sourceFolder");
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end());

    Engine::ZipWriter archive(outputPath);
    for (const auto& entry : entries) {
        if (entry.directory) {
            archive.AddDirectory(entry.name);
            continue;
        }
        auto source =
            std::lower_bound(files.begin(), files.end(), std::make_pair(entry.name, fs::path()));
        archive.AddFile(entry.name, source->second.string(), entry.deflated);
    }
    archive.Close();
    return entries;
}

}  // namespace Vorn::Core::FileSystem
