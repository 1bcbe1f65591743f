#include "filesystem/AppPackageBuilder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>

#include "base/Exceptions.h"
#include "engine/content/ZipWriter.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

namespace {

// Media and archives that deflate would only slow down.
constexpr std::array<std::string_view, 18> STORED_EXTENSIONS = {
    "png", "jpg",  "jpeg", "webp", "gif", "ogg", "mp3", "m4a",    "aac",
    "mp4", "webm", "zip",  "gz",   "bz2", "xz",  "7z",  "bundle", "unity3d",
};

// Collects what a folder holds, in the way `vorn pack` may pack it: links
// that stay inside the source folder stand for what they lead to; links out
// of it, dangling links, loops and anything that is neither file nor folder
// are refused, so a package never holds what its folder does not.
class FolderWalk {
public:
    FolderWalk(const std::string& sourceFolder, std::vector<PackedEntry>& entries,
               std::vector<std::pair<std::string, fs::path>>& files)
        : _folder(sourceFolder), _canonicalFolder(fs::canonical(sourceFolder)),
          _entries(entries), _files(files) {}

    void Add(const fs::path& path, const std::string& name) {
        fs::path real = path;
        fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            std::error_code error;
            real = fs::canonical(path, error);
            if (error)
                throw IOException("'" + path.string() + "' is a dangling link.");
            if (!Inside(real)) {
                throw IOException("'" + path.string() + "' links to '" + real.string() +
                                  "', outside the folder '" + _folder + "'.");
            }
            status = fs::status(real);
        }
        if (fs::is_directory(status)) {
            if (std::find(_chain.begin(), _chain.end(), real) != _chain.end())
                throw IOException("'" + path.string() + "' links back into its own folder.");
            _entries.push_back({name + "/", 0, true, false});
            _chain.push_back(real);
            for (const auto& item : fs::directory_iterator(real))
                Add(path / item.path().filename(), name + "/" + item.path().filename().string());
            _chain.pop_back();
        } else if (fs::is_regular_file(status)) {
            _entries.push_back(
                {name, static_cast<std::uint64_t>(fs::file_size(real)), false,
                 !AppPackageBuilder::IsAlreadyCompressed(name)});
            _files.emplace_back(name, real);
        } else {
            throw IOException("'" + path.string() + "' is " + Kind(status) +
                              ", neither a file nor a folder.");
        }
    }

private:
    bool Inside(const fs::path& real) const {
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
    std::vector<PackedEntry>& _entries;
    std::vector<std::pair<std::string, fs::path>>& _files;
    std::vector<fs::path> _chain;  // the real folders being walked, outermost first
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
        FolderWalk(sourceFolder, entries, files).Add(root, top);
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
