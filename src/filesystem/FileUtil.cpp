/*
 * Reads, writes, lists and deletes real files, each in one call and with no state kept between
 * calls. Loads read a FileStream to its end, and saves hand the whole content to AtomicFile. The
 * text functions are a layer over bytes: decoded as UTF-8 after the load, encoded before the save.
 * Deleting a file and changing a folder also note the change in DiskChanges, so that answers kept
 * elsewhere about the disk are asked anew.
 */
#include "filesystem/FileUtil.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/FileStream.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

Encoding FileUtil::GetFileEncodingType(Stream& fileStream) {
    std::uint8_t head[2] = {0, 0};
    std::size_t got = fileStream.Read(head);
    if (got == 2) {
        // Only two bytes of the three-byte UTF-8 mark are compared, so its third byte is still
        // unread in the stream afterwards.
        if (head[0] == 0xEF && head[1] == 0xBB)
            return Encoding::UTF8;
        if (head[0] == 0xFE && head[1] == 0xFF)
            return Encoding::BigEndianUnicode;
        if (head[0] == 0xFF && head[1] == 0xFE)
            return Encoding::Unicode;
    }
    return Encoding::Default;
}

std::int64_t FileUtil::GetFileLength(const std::string& filename) {
    std::error_code error;
    auto size = fs::file_size(filename, error);
    // Any error ends here as FileNotFoundException, not just a missing file.
    if (error)
        throw FileNotFoundException("Could not find file '" + filename + "'.");
    return static_cast<std::int64_t>(size);
}

std::string FileUtil::LoadFileText(const std::string& filename) {
    return TextEncoding::Decode(LoadFileBytes(filename), Encoding::UTF8);
}

std::vector<std::uint8_t> FileUtil::LoadFileBytes(const std::string& filename) {
    FileStream file(filename, FileMode::Open, FileAccess::Read);
    return file.ReadToEnd();
}

void FileUtil::SaveFileText(const std::string& content, const std::string& filename) {
    AtomicFile::WriteAllBytes(filename, TextEncoding::Encode(content));
}

void FileUtil::SaveFileText(const std::vector<std::string>& contentList,
                            const std::string& filename) {
    std::string content;
    // The last line gets its line end too: {"a", "b"} becomes "a\nb\n", and an empty list gives
    // empty content.
    for (const auto& line : contentList)
        content += line + "\n";
    SaveFileText(content, filename);
}

void FileUtil::SaveFileByte(std::span<const std::uint8_t> bytes, const std::string& filename) {
    AtomicFile::WriteAllBytes(filename, bytes);
}

void FileUtil::DeleteFile(const std::string& filename) {
    std::error_code error;
    // The first test follows links and the second does not, so a dangling link or a link to a
    // folder is removed as well. The removal takes the link, not its target. A missing path or a
    // real folder is passed over without an error.
    if (fs::is_regular_file(filename, error) || fs::is_symlink(filename, error))
        fs::remove(filename);
    DiskChanges::Note();
}

void FileUtil::EnsureFolder(const std::string& filepath) {
    fs::path folder = fs::path(filepath).parent_path();
    // A bare name such as "a.txt" has an empty parent path and needs no folder.
    if (!folder.empty() && !fs::exists(folder))
        fs::create_directories(folder);
    DiskChanges::Note();
}

void FileUtil::ClearFolder(const std::string& path) {
    fs::path folder(path);
    fs::path parent = folder.parent_path();
    if (!parent.empty() && fs::exists(parent)) {
        if (!fs::exists(folder))
            throw FileNotFoundException("Could not find a part of the path '" + path + "'.");
        fs::remove_all(folder);
        // Noted here as well as at the end, so the removal counts even if making the folder again
        // throws.
        DiskChanges::Note();
    }
    fs::create_directories(folder);
    DiskChanges::Note();
}

bool FileUtil::MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one backtrack point: linear in practice.
    std::size_t n = 0, p = 0, starAt = std::string_view::npos, matchAt = 0;
    // Example: "abcbd" against "a*bd". The star first takes nothing, 'b' fits, then 'c' fails
    // against 'd'. The star grows to "b", then to "bc", after which "bd" fits and both ends are
    // reached.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            matchAt = n;
        } else if (starAt != std::string_view::npos) {
            // The latest star takes one more character and matching restarts just behind it.
            // Earlier stars need no second try, since the latest one can take up whatever they
            // would have.
            p = starAt + 1;
            n = ++matchAt;
        } else {
            return false;
        }
    }
    // The name is used up, and leftover stars can stand for nothing: "ab" matches "ab**" but not
    // "ab?".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> FileUtil::GetFiles(const std::string& path,
                                            const std::string& searchPattern, bool includeSubDir) {
    if (!fs::is_directory(path))
        throw FileNotFoundException("Could not find a part of the path '" + path + "'.");
    std::vector<std::string> files;
    auto take = [&](const fs::directory_entry& item) {
        if (item.is_regular_file() &&
            MatchesPattern(item.path().filename().string(), searchPattern)) {
            files.push_back(item.path().string());
        }
    };
    if (includeSubDir) {
        for (const auto& item : fs::recursive_directory_iterator(path))
            take(item);
    } else {
        for (const auto& item : fs::directory_iterator(path))
            take(item);
    }
    // Directory iterators promise no order. Whole paths are compared, so the subfolder counts
    // before the file name.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace Vorn::Core::FileSystem
