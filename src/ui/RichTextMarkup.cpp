/*
 * Finds markup in a text and turns its positions and values into numbers. Matches works in byte
 * offsets, CharCounter turns such offsets into character counts, and the two parsers accept a
 * value only when the whole string is a number.
 */
#include "ui/RichTextMarkup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/Utf8.h"
#include "engine/Debug.h"

namespace Vorn::Framework {

std::vector<Regex::Match> RichTextMarkup::Matches(const Regex& pattern, std::string_view text,
                                                  std::string_view opener, std::string_view closing,
                                                  std::size_t lastStart) {
    std::size_t last = text.rfind(closing);
    if (last == std::string_view::npos)
        return {};
    std::string_view subject = text.substr(0, last + closing.size());
    std::vector<Regex::Match> matches;
    try {
        std::size_t from = 0;
        for (;;) {
            std::size_t start = subject.find(opener, from);
            if (start == std::string_view::npos || start >= lastStart)
                break;
            auto match = pattern.FirstMatch(subject, start);
            if (!match)
                break;
            // Steps at least one byte past the match's start, so an empty match cannot loop
            // forever.
            from = match->Index() + std::max<std::size_t>(match->Length(), 1);
            matches.push_back(std::move(*match));
        }
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning(std::string("Rich text shown without its markup: ") + e.what());
        // Matches found before the exception are dropped too.
        return {};
    }
    return matches;
}

std::size_t RichTextMarkup::CharCounter::At(std::size_t byteOffset) {
    // An offset below the last one starts the count again from the beginning; rising offsets count
    // only the bytes in between.
    if (byteOffset < _byte) {
        _byte = 0;
        _chars = 0;
    }
    _chars += Utf8::Length(_text.substr(_byte, byteOffset - _byte));
    _byte = byteOffset;
    return _chars;
}

std::size_t RichTextMarkup::Length(std::string_view text) {
    return Utf8::Length(text);
}

bool RichTextMarkup::ParseFloat(const std::string& value, float& out) {
    if (value.empty())
        return false;
    char* end = nullptr;
    float parsed = std::strtof(value.c_str(), &end);
    // Rejects trailing text as in 12px, and overflow: 1e39 parses to infinity.
    if (end != value.c_str() + value.size() || !std::isfinite(parsed))
        return false;
    out = parsed;
    return true;
}

bool RichTextMarkup::ParseInt(const std::string& value, int& out) {
    const char* begin = value.data();
    const char* end = value.data() + value.size();
    // from_chars takes no plus sign, so it is skipped; a lone + leaves nothing and fails.
    if (begin != end && *begin == '+')
        ++begin;
    auto [at, error] = std::from_chars(begin, end, out);
    // 12x fails because parsing stops before the end, though out already holds 12.
    return error == std::errc() && at == end && begin != end;
}

}  // namespace Vorn::Framework
