#pragma once

#include <string>
#include <string_view>

// The one check every virtual path passes before either package touches a file.
// Virtual paths come from scripts, settings, update lists and archives, so a path
// may only name something inside the package root. Any thread.
namespace Vorn::Core::FileSystem {

class VirtualPath {
public:
    // Raises ArgumentNullException(paramName) for an empty path (unless
    // `allowEmpty`), and ArgumentException naming the path when it holds a NUL,
    // is absolute (leading '/' or '\', a drive letter) or when its ".." segments
    // climb above the root. Both '/' and '\' count as separators here, so that no
    // platform reads a path differently from this check.
    static void Check(std::string_view path, const char* paramName, bool allowEmpty = false);
    static bool IsSafe(std::string_view path);
};

}  // namespace Vorn::Core::FileSystem
