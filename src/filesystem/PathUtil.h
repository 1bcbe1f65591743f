#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers for separators, relative paths, parent folders and sets of folders, on
// real paths; the settings tooling uses them. Main thread (or tooling) only: the
// two lazily made statics are not guarded.
namespace Vorn::Core::FileSystem {

enum class SearchOption { TopDirectoryOnly = 0, AllDirectories = 1 };

class PathUtil {
public:
    // The platform's separator first, then the other of '/' and '\'.
    static const std::array<char, 2>& DirectorySeparatorChars();
    static std::string GetCurrentPlatformPath(std::string_view path);
    static const std::string& DataPath();
    static std::string ContentPath();
    static std::string GetRelativePath();
    static std::string GetRelativePath(std::string_view path);
    static std::string GetRelativePath(std::string_view workDirectory, std::string_view path);
    static std::string GetPathExt(std::string_view path);
    static bool IsChildPath(std::string_view childPath, std::string_view parentPath);
    static std::vector<std::string> GetChildPaths(const std::vector<std::string>& targetPaths);
    static std::optional<std::string> GetPathParentDirectory(std::string_view path);
    static void CreateDirectoryRecu(std::string_view fullPath);
    static std::vector<std::string> GetChildDirectories(const std::vector<std::string>& paths,
                                                        SearchOption searchOption);
    static std::vector<std::string> GetDirectories(const std::vector<std::string>& paths);
    static std::vector<std::string> GetAllFiles(const std::vector<std::string>& paths,
                                                const std::string& searchPattern);

private:
    static std::optional<std::string> s_DataPath;
};

}  // namespace Vorn::Core::FileSystem
