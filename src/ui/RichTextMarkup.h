#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/Regex.h"

namespace Vorn::Framework {

// Markup helpers shared by the rich texts. Main thread only.
class RichTextMarkup {
public:
    // Every match of `pattern` in `text`, for patterns that start with
    // `opener` and end with `closing`. The search ends at the last `closing`,
    // and no match is tried from an opener at or past `lastStart`: a text of
    // a thousand unclosed tags costs one scan instead of one per tag. Text the
    // matcher refuses (ill-formed UTF-8) is logged and has no matches: it
    // shows as text.
    static std::vector<Regex::Match> Matches(const Regex& pattern, std::string_view text,
                                             std::string_view opener, std::string_view closing,
                                             std::size_t lastStart = std::string_view::npos);

    // Counts characters (code points) up to byte offsets given in increasing order.
    class CharCounter {
    public:
        explicit CharCounter(std::string_view text) : _text(text) {}
        std::size_t At(std::size_t byteOffset);

    private:
        std::string_view _text;
        std::size_t _byte = 0;
        std::size_t _chars = 0;
    };

    static std::size_t Length(std::string_view text);
    // A whole finite decimal, or a whole integer; false for anything else.
    static bool ParseFloat(const std::string& value, float& out);
    static bool ParseInt(const std::string& value, int& out);
};

}  // namespace Vorn::Framework
