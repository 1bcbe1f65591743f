#include "filesystem/AppPackageBuilder.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

namespace {

// Media and archives that deflate would only slow down.
constexpr std::array<std::string_view, 18> STORED_EXTENSIONS = {
    "png", "jpg",  "jpeg", "webp", "gif", "ogg", "mp3", "m4a",    "aac",
    "mp4", "webm", "zip",  "gz",   "bz2", "xz",  "7z",  "bundle", "unity3d",
};

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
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
            if (!fs::is_directory(root))
                continue;
            any = true;
            if (names.insert(std::string(top) + "/").second)
                entries.push_back({std::string(top) + "/", 0, true, false});
            for (const auto& item : fs::recursive_directory_iterator(root)) {
                std::string name =
                    std::string(top) + "/" + fs::relative(item.path(), root).generic_string();
                if (item.is_directory()) {
                    if (names.insert(name + "/").second)
                        entries.push_back({name + "/", 0, true, false});
                } else if (item.is_regular_file() && names.insert(name).second) {
                    entries.push_back({name, static_cast<std::uint64_t>(item.file_size()), false,
                                       !IsAlreadyCompressed(name)});
                    files.emplace_back(name, item.path());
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
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end());

    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(outputPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        throw IOException("Could not create the archive '" + outputPath + "'.");
    auto fail = [&](const std::string& what) {
        throw IOException("Could not write " + what + " to '" + outputPath +
                          "': " + zip_strerror(archive.get()) + ".");
    };
    for (const auto& entry : entries) {
        if (entry.directory) {
            if (zip_dir_add(archive.get(), entry.name.substr(0, entry.name.size() - 1).c_str(),
                            ZIP_FL_ENC_UTF_8) < 0) {
                fail(entry.name);
            }
            continue;
        }
        auto source =
            std::lower_bound(files.begin(), files.end(), std::make_pair(entry.name, fs::path()));
        zip_source_t* data = zip_source_file(archive.get(), source->second.c_str(), 0, -1);
        if (data == nullptr)
            fail(entry.name);
        zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail(entry.name);
        }
        if (zip_set_file_compression(archive.get(), index,
                                     entry.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0) {
            fail(entry.name);
        }
    }
    // zip_close writes beside the target and renames, so a failed build leaves
    // no half archive.
    if (zip_close(archive.get()) != 0)
        fail("the archive");
    archive.release();
    return entries;
}

}  // namespace Vorn::Core::FileSystem
