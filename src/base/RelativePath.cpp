/*
 * Checks and normalizes relative paths purely as text, without touching the disk. Inspect
 * classifies a path without building anything, and Check turns its verdict into exceptions.
 * Resolve uses Inspect to reject bad input, then walks the segments onto a stack and joins them
 * with '/'; Normalize is Resolve from the root.
 */
#include "base/RelativePath.h"

#include <vector>

#include "base/Exceptions.h"

namespace Vorn {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The colon alone decides, so "C:file" counts as well as "C:/file".
bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Splits `path` onto `segments`, resolving "." and ".."; false when it climbs
// above what `segments` held.
bool Walk(std::string_view path, std::vector<std::string_view>& segments) {
    std::size_t start = 0;
    // Using <= gives a trailing separator or an empty path one last empty segment, which is
    // skipped; start then passes the size and the loop ends.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            // The segments are views into `path`, so its text must outlive them.
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return true;
}

std::string Join(const std::vector<std::string_view>& segments) {
    std::string path;
    for (std::string_view segment : segments) {
        if (!path.empty())
            path += '/';
        path += segment;
    }
    return path;
}

}  // namespace

// Climbs is reported only after the other two faults are ruled out, and Resolve relies on that
// order. The depth is tested at each step: "a/../../b" goes 1, 0, -1 and is refused, although a
// later segment would raise it again.
RelativePath::Fault RelativePath::Inspect(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return Fault::Nul;
    if ((!path.empty() && IsSeparator(path[0])) || HasDriveLetter(path))
        return Fault::Absolute;
    // Counting is enough here: this runs on every file-system call.
    int depth = 0;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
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

std::optional<std::string> RelativePath::Normalize(std::string_view path) {
    return Resolve("", path);
}

// Resolve("ui/main/a.json", "../b.png") starts with ui and main, drops main and gives "ui/b.png".
// A result at the root itself is an empty string, not nullopt.
std::optional<std::string> RelativePath::Resolve(std::string_view from, std::string_view relative) {
    // `relative` may climb out of the folder of `from`, just not above the root.
    Fault relativeFault = Inspect(relative);
    if (Inspect(from) != Fault::None ||
        (relativeFault != Fault::None && relativeFault != Fault::Climbs)) {
        return std::nullopt;
    }
    std::vector<std::string_view> segments;
    // What follows the last separator is taken as a file name and dropped; without a separator the
    // walk starts at the root.
    std::size_t slash = from.find_last_of("/\\");
    // The result needs no test, since Inspect has already shown that `from` never climbs.
    if (slash != std::string_view::npos)
        Walk(from.substr(0, slash), segments);
    if (!Walk(relative, segments))
        return std::nullopt;
    return Join(segments);
}

// Compares with the rebuilt text, so "a//b", "a/" and a path with backslashes are not normal; nor
// is an empty path.
bool RelativePath::IsNormal(std::string_view path) {
    auto normal = Normalize(path);
    return normal && !normal->empty() && *normal == path;
}

// An empty path counts as a missing argument unless allowEmpty is set. A path that passes need not
// be normal: "a/./b" is accepted.
void RelativePath::Check(std::string_view path, const char* paramName, bool allowEmpty) {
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

// Writes a NUL as the two characters \0, because a raw one would end the message early for readers
// of what().
std::string RelativePath::Printable(std::string_view path) {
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

}  // namespace Vorn
