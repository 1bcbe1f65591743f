/*
 * Decides from the text of a virtual path alone whether it stays inside the package root. Inspect
 * looks for a NUL, then an absolute form, then a climb, and returns the first fault it meets.
 * Check turns that fault into an exception and IsSafe folds it into a bool. Both deal with the
 * empty path themselves, because Inspect finds no fault in it.
 */
#include "filesystem/VirtualPath.h"

#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

namespace {

enum class Fault { None, Nul, Absolute, Climbs };

Fault Inspect(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return Fault::Nul;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return Fault::Absolute;
    // The letter and colon are enough: "C:a" is refused like "C:\a", since Windows resolves both
    // against a drive.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return Fault::Absolute;
    }
    // Depth below the root after each segment. "a/../b" goes 1, 0, 1 and passes; "a/../../b" goes
    // 1, 0, -1 and fails there, as a later name cannot make up for having left the root.
    int depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (--depth < 0)
                return Fault::Climbs;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return Fault::None;
}

// NUL bytes would cut the message short wherever it is printed.
std::string Printable(std::string_view path) {
    std::string text;
    for (char c : path) {
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

void VirtualPath::Check(std::string_view path, const char* paramName, bool allowEmpty) {
    if (path.empty()) {
        if (allowEmpty)
            return;
        throw ArgumentNullException(paramName);
    }
    switch (Inspect(path)) {
        case Fault::None:
            return;
        case Fault::Nul:
            throw ArgumentException("Illegal characters in path '" + Printable(path) + "'.",
                                    paramName);
        case Fault::Absolute:
            throw ArgumentException(
                "The path '" + Printable(path) + "' is absolute; a virtual path is relative.",
                paramName);
        case Fault::Climbs:
            throw ArgumentException(
                "The path '" + Printable(path) + "' climbs above the package root.", paramName);
    }
}

bool VirtualPath::IsSafe(std::string_view path) {
    return !path.empty() && Inspect(path) == Fault::None;
}

}  // namespace Vorn::Core::FileSystem
