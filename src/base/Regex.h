#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn {

// A compiled PCRE2 pattern (UTF-8, Perl syntax: lazy quantifiers, named groups).
// The standard library's regex recurses per character and overflows its stack on
// long texts; PCRE2 does not. A compiled Regex may be used from several threads.
class Regex {
public:
    enum Options : unsigned {
        None = 0,
        IgnoreCase = 1u << 0,
        Multiline = 1u << 1,
        Singleline = 1u << 2,  // '.' also matches a line break
    };

    struct Group {
        bool Success = false;
        std::size_t Index = 0;   // byte offset in the input
        std::size_t Length = 0;  // in bytes
        std::string Value;
    };

    struct Match {
        std::vector<Group> Groups;  // group 0 is the whole match
        std::size_t Index() const { return Groups[0].Index; }
        std::size_t Length() const { return Groups[0].Length; }
        const std::string& Value() const { return Groups[0].Value; }
    };

    // Raises ArgumentException naming the position of a bad pattern.
    explicit Regex(std::string_view pattern, unsigned options = None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    static bool IsMatch(std::string_view input, std::string_view pattern);

    bool IsMatch(std::string_view input) const;
    std::optional<Match> FirstMatch(std::string_view input, std::size_t start = 0) const;
    std::vector<Match> Matches(std::string_view input) const;
    // Replaces every match by what `evaluator` returns for it.
    std::string Replace(std::string_view input,
                        const std::function<std::string(const Match&)>& evaluator) const;
    // Replaces every match by `replacement`, where $0..$9 name groups.
    std::string Replace(std::string_view input, std::string_view replacement) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> _compiled;
};

}  // namespace Vorn
