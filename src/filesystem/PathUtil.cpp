/*
 * Works out content and data roots per platform, paths relative to a folder, parent folders and
 * reduced sets of folders. The child and parent tests know '/' alone, so GetDirectories and the
 * two-path GetRelativePath convert separators first. The folder queries read the disk on each
 * call, while DataPath is worked out once and kept. GetAllFiles relies on GetDirectories, which in
 * turn uses IsChildPath to drop nested folders.
 */
#include "filesystem/PathUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/Application.h"
#include "filesystem/FileUtil.h"
#include "util/VornUtil.h"

namespace Vorn::Core::FileSystem {

namespace fs = std::filesystem;

// Empty until the first DataPath call, which fills it; a later change of the application's data
// path is not picked up.
std::optional<std::string> PathUtil::s_DataPath;

namespace {

bool IsPhone() {
    auto platform = Engine::Application::platform();
    return platform == Engine::RuntimePlatform::Android ||
           platform == Engine::RuntimePlatform::IPhonePlayer;
}

std::string WorkingFolder() {
    // The error_code overload makes a failed lookup an empty string instead of an exception, and
    // GetRelativePath then returns its path uncut.
    std::error_code error;
    return fs::current_path(error).string();
}

}  // namespace

const std::array<char, 2>& PathUtil::DirectorySeparatorChars() {
    // The order matters: GetCurrentPlatformPath replaces entry 1 with entry 0.
    static const std::array<char, 2> chars = {'/', '\\'};
    return chars;
}

std::string PathUtil::GetCurrentPlatformPath(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), DirectorySeparatorChars()[1],
                 DirectorySeparatorChars()[0]);
    return result;
}

const std::string& PathUtil::DataPath() {
    if (!s_DataPath) {
        const std::string& data = Engine::Application::dataPath();
        s_DataPath = IsPhone() ? data + "/" + "Vorn" + "/" : data + "//";
    }
    return *s_DataPath;
}

// Android assets lie inside the application archive, so the result there has a jar scheme and
// points into it; the others are plain folder paths.
std::string PathUtil::ContentPath() {
    const std::string& data = Engine::Application::dataPath();
    switch (Engine::Application::platform()) {
        case Engine::RuntimePlatform::Android:
            return "jar:file://" + data + "!/assets/";
        case Engine::RuntimePlatform::IPhonePlayer:
            return data + "/Raw/";
        default:
            return data + "//";
    }
}

std::string PathUtil::GetRelativePath() {
    if (Engine::Application::isEditor()) {
        std::string work = WorkingFolder();
        std::replace(work.begin(), work.end(), '\\', '/');
        return "file://" + work + "/Assets//";
    }
    if (IsPhone())
        return "file:///" + DataPath();
    return "file://" + Engine::Application::streamingAssetsPath() + "/";
}

std::string PathUtil::GetRelativePath(std::string_view path) {
    return GetRelativePath(WorkingFolder(), path);
}

// Cuts workDirectory off the front of path, ignoring case. For "C:\proj" and "c:/proj/a.txt" the
// cut is 7 plus 1 for the separator, which leaves "a.txt". A path that does not start with the
// folder comes back whole, with its separators converted.
std::string PathUtil::GetRelativePath(std::string_view workDirectory, std::string_view path) {
    std::string work = GetCurrentPlatformPath(workDirectory);
    std::string full = GetCurrentPlatformPath(path);
    if (work.empty())
        return full;
    bool starts = full.size() >= work.size() &&
                  std::equal(work.begin(), work.end(), full.begin(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                  });
    if (!starts)
        return full;
    std::size_t cut = work.size();
    if (work.back() != DirectorySeparatorChars()[0])
        ++cut;
    // For equal paths the cut can lie one past the end, where substr would throw.
    return cut >= full.size() ? std::string() : full.substr(cut);
}

std::string PathUtil::GetPathExt(std::string_view path) {
    // A path without a dot comes back whole, not empty; "a.tar.gz" gives "gz".
    std::size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

// True at any depth: "a/b/c" is below "a", but "ab" is not, since '/' must follow the parent. Case
// counts, and the parent must come without a final slash.
bool PathUtil::IsChildPath(std::string_view childPath, std::string_view parentPath) {
    return !childPath.empty() && !parentPath.empty() && childPath != parentPath &&
           childPath.size() > parentPath.size() &&
           childPath.substr(0, parentPath.size()) == parentPath &&
           childPath[parentPath.size()] == '/';
}

std::vector<std::string> PathUtil::GetChildPaths(const std::vector<std::string>& targetPaths) {
    std::vector<std::string> children;
    for (const auto& path : targetPaths) {
        if (path.empty())
            continue;
        // A path is added once per listed parent: {a, a/b, a/b/c} gives a/b, a/b/c, a/b/c.
        for (const auto& parent : targetPaths) {
            if (IsChildPath(path, parent))
                children.push_back(path);
        }
    }
    return children;
}

// A path ending in '/' gives nullopt, like one without a slash; "/a" gives an empty string.
std::optional<std::string> PathUtil::GetPathParentDirectory(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == path.size())
        return std::nullopt;
    return std::string(path.substr(0, slash));
}

// Creates the folders above the last '/'; whatever follows it is taken as a file name.
// "/a/b/c.txt" creates /a and then /a/b.
void PathUtil::CreateDirectoryRecu(std::string_view fullPath) {
    std::error_code error;
    if (fs::is_regular_file(std::string(fullPath), error))
        return;
    std::size_t slash = fullPath.rfind('/');
    if (slash == std::string_view::npos)
        return;
    std::string_view folders = fullPath.substr(0, slash);
    // Segments are joined with the platform's separator: a '\' would make one
    // folder named "a\b" here instead of nested folders.
    std::string current;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find('/', start);
        if (end == std::string_view::npos)
            end = folders.size();
        std::string_view segment = folders.substr(start, end - start);
        if (start == 0) {
            current = std::string(segment);
        } else {
            current += DirectorySeparatorChars()[0];
            current += segment;
        }
        // An absolute path starts with an empty segment, skipped here. Parents must come first,
        // because create_directory makes one level only and throws on failure.
        if (!current.empty() && !fs::exists(current, error))
            fs::create_directory(current);
        start = end + 1;
    }
}

std::vector<std::string> PathUtil::GetChildDirectories(const std::vector<std::string>& paths,
                                                       SearchOption searchOption) {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        if (!fs::is_directory(path))
            continue;
        std::vector<std::string> found;
        if (searchOption == SearchOption::AllDirectories) {
            // Symlinked folders are listed but not entered, the iterator's default.
            for (const auto& item : fs::recursive_directory_iterator(path)) {
                if (item.is_directory())
                    found.push_back(item.path().string());
            }
        } else {
            for (const auto& item : fs::directory_iterator(path)) {
                if (item.is_directory())
                    found.push_back(item.path().string());
            }
        }
        // Directory iteration has no fixed order, so each path's finds are sorted before they join
        // the result.
        std::sort(found.begin(), found.end());
        result.insert(result.end(), found.begin(), found.end());
    }
    // Overlapping inputs find the same folder twice: a and a/b both yield a/b/c when searching all
    // levels.
    VornUtil::StripRepeat(result);
    return result;
}

std::vector<std::string> PathUtil::GetDirectories(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        if (fs::is_directory(path))
            folders.push_back(GetCurrentPlatformPath(path));
    }
    // The index stays put after an erase, since the next folder moves into its place. Erasing a/b
    // before a/b/c loses nothing, as a/b/c is below a too.
    for (std::size_t i = 0; folders.size() >= 2 && i < folders.size();) {
        bool below = std::any_of(folders.begin(), folders.end(), [&](const std::string& other) {
            return IsChildPath(folders[i], other);
        });
        if (below) {
            folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    VornUtil::StripRepeat(folders);
    return folders;
}

std::vector<std::string> PathUtil::GetAllFiles(const std::vector<std::string>& paths,
                                               const std::string& searchPattern) {
    std::vector<std::string> files;
    // Nested inputs are already dropped here, so a and a/b lead to one search, from a.
    for (const auto& folder : GetDirectories(paths)) {
        auto found = FileUtil::GetFiles(folder, searchPattern, true);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

}  // namespace Vorn::Core::FileSystem
