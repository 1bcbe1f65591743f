#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one rule for a path that names something inside a root: a package, an
// asset bundle, the persistent data folder. Such paths come from scripts,
// settings, update lists and archives, so the rule is decided here once:
// - '/' and '\' both separate segments, so no platform reads a path
//   differently from this check;
// - a leading separator or a drive letter ("C:") makes a path absolute;
// - a NUL anywhere is refused (it would cut the path short at the system call);
// - empty and "." segments name the folder they stand in, ".." its parent,
//   and no ".." may climb above the root.
// Any thread.
namespace Vorn {

class RelativePath {
public:
    enum class Fault { None, Nul, Absolute, Climbs };

    // The first rule the path breaks; None for the empty path (the root).
    static Fault Inspect(std::string_view path);
    // A path that keeps the rule, in normal form: its segments joined by '/',
    // without empty or "." segments and with ".." resolved; "" names the root.
    // nullopt when the path breaks the rule.
    static std::optional<std::string> Normalize(std::string_view path);
    // `relative` read from the folder of the file `from` (a normal path), in
    // normal form; nullopt when either breaks the rule.
    static std::optional<std::string> Resolve(std::string_view from, std::string_view relative);
    // True for a non-empty path that already is its own normal form: the form
    // of names that are looked up exactly (bundle tables, archive entries).
    static bool IsNormal(std::string_view path);
    // Raises ArgumentNullException(paramName) for an empty path (unless
    // `allowEmpty`), and ArgumentException naming the path and the rule broken.
    static void Check(std::string_view path, const char* paramName, bool allowEmpty = false);
    // The path with NUL bytes written as "\0", for messages.
    static std::string Printable(std::string_view path);
};

}  // namespace Vorn
