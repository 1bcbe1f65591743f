// Implements Regex on PCRE2's 8-bit library; the code unit width must be defined before pcre2.h is
// included. The constructor compiles the pattern once, and FirstMatch is the only place that runs
// it. Matches repeats FirstMatch along the input, and both Replace forms rebuild the text from the
// list Matches returns.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/Regex.h"

#include <pcre2.h>

#include "base/Exceptions.h"

namespace Vorn {

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    // Freeing null does nothing, which covers a pattern that failed to compile: the constructor
    // throws and this still runs.
    ~Compiled() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, unsigned options) : _compiled(std::make_unique<Compiled>()) {
    uint32_t flags = PCRE2_UTF;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & Multiline)
        flags |= PCRE2_MULTILINE;
    if (options & Singleline)
        flags |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    _compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    flags, &error, &offset, nullptr);
    if (_compiled->code == nullptr) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        throw ArgumentException("Invalid pattern '" + std::string(pattern) + "' at offset " +
                                std::to_string(offset) + ": " + reinterpret_cast<char*>(text));
    }
}

// Defaulted here, not in the header, because destroying the unique_ptr needs the complete Compiled
// type.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// Compiles the pattern on each call; for repeated tests keep a Regex object.
bool Regex::IsMatch(std::string_view input, std::string_view pattern) {
    return Regex(pattern).IsMatch(input);
}

bool Regex::IsMatch(std::string_view input) const {
    return FirstMatch(input).has_value();
}

// Passes the whole input with an offset instead of a cut string, so lookbehind and anchors see the
// text before `start` and the group indexes count from the beginning of the input.
std::optional<Regex::Match> Regex::FirstMatch(std::string_view input, std::size_t start) const {
    if (start > input.size())
        return std::nullopt;
    // Match data is made per call, which leaves the compiled pattern unchanged and lets threads
    // share it.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(_compiled->code, nullptr), &pcre2_match_data_free);
    int rc = pcre2_match(_compiled->code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(),
                         start, 0, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(rc, text, sizeof text);
        throw InvalidOperationException(std::string("Regex match failed: ") +
                                        reinterpret_cast<char*>(text));
    }
    uint32_t groupCount = 0;
    pcre2_pattern_info(_compiled->code, PCRE2_INFO_CAPTURECOUNT, &groupCount);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    Match match;
    match.Groups.resize(groupCount + 1);
    // rc is one more than the highest group that took part. For (a)|(b) on "a" it is 2, so Groups
    // has three entries and the last keeps Success false.
    for (uint32_t i = 0; i <= groupCount && i < static_cast<uint32_t>(rc); ++i) {
        // A lower group can be unset as well: the same pattern on "b" gives rc 3 with group 1
        // unset.
        if (ovector[2 * i] == PCRE2_UNSET)
            continue;
        Group& group = match.Groups[i];
        group.Success = true;
        group.Index = ovector[2 * i];
        group.Length = ovector[2 * i + 1] - ovector[2 * i];
        group.Value = std::string(input.substr(group.Index, group.Length));
    }
    return match;
}

// For a* on "ba" the walk finds an empty match at 0, "a" at 1 and an empty match at 2; start then
// becomes 3, past the end, and the loop stops.
std::vector<Regex::Match> Regex::Matches(std::string_view input) const {
    std::vector<Match> matches;
    std::size_t start = 0;
    while (auto match = FirstMatch(input, start)) {
        std::size_t end = match->Index() + match->Length();
        // An empty match moves on by one character so the walk always ends.
        start = match->Length() == 0 ? end + 1 : end;
        matches.push_back(std::move(*match));
        if (start > input.size())
            break;
    }
    return matches;
}

// `copied` is the end of the input already handled. Matches come in order and do not overlap, so
// each gap between them is copied once, and the tail follows the last one. With no match the input
// comes back unchanged.
std::string Regex::Replace(std::string_view input,
                           const std::function<std::string(const Match&)>& evaluator) const {
    std::string result;
    std::size_t copied = 0;
    for (const Match& match : Matches(input)) {
        result.append(input.substr(copied, match.Index() - copied));
        result.append(evaluator(match));
        copied = match.Index() + match.Length();
    }
    result.append(input.substr(copied));
    return result;
}

std::string Regex::Replace(std::string_view input, std::string_view replacement) const {
    return Replace(input, [replacement](const Match& match) {
        std::string out;
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            char c = replacement[i];
            if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' &&
                replacement[i + 1] <= '9') {
                // Just one digit is read, so "$12" means group 1 followed by "2". A group that is
                // unset or does not exist adds nothing, while a '$' without a digit stays as text.
                std::size_t group = static_cast<std::size_t>(replacement[++i] - '0');
                if (group < match.Groups.size())
                    out += match.Groups[group].Value;
                continue;
            }
            out += c;
        }
        return out;
    });
}

}  // namespace Vorn
