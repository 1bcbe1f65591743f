#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filesystem/Stream.h"
#include "filesystem/TextEncoding.h"

// One-call helpers on real files (not virtual paths). Writes replace a file only
// once the new content is complete. No shared state: any thread.
namespace Vorn::Core::FileSystem {

class FileUtil {
public:
    // From the first two bytes (the stream advances): EF BB UTF-8, FE FF UTF-16
    // big-endian, FF FE UTF-16 little-endian, anything else the default.
    static Encoding GetFileEncodingType(Stream& fileStream);
    static std::int64_t GetFileLength(const std::string& filename);
    static std::string LoadFileText(const std::string& filename);
    static std::vector<std::uint8_t> LoadFileBytes(const std::string& filename);
    // UTF-8 without byte-order mark.
    static void SaveFileText(const std::string& content, const std::string& filename);
    // Each string followed by the platform's line end.
    static void SaveFileText(const std::vector<std::string>& contentList,
                             const std::string& filename);
    static void SaveFileByte(std::span<const std::uint8_t> bytes, const std::string& filename);
    static void DeleteFile(const std::string& filename);
    // Creates the folder that contains `filepath`.
    static void EnsureFolder(const std::string& filepath);
    // Deletes the folder (when its parent exists; a missing folder is then a
    // not-found error) and makes it anew, empty.
    static void ClearFolder(const std::string& path);
    // Files whose name matches `searchPattern` ('*' and '?'), in name order.
    static std::vector<std::string> GetFiles(const std::string& path,
                                             const std::string& searchPattern, bool includeSubDir);
    // Whether `name` matches a pattern of '*' (any run) and '?' (one character).
    static bool MatchesPattern(std::string_view name, std::string_view pattern);
};

}  // namespace Vorn::Core::FileSystem
