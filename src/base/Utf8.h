#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vorn {

// UTF-8 helpers. Text in the framework is UTF-8 in std::string; code points are
// char32_t. Decoding replaces every ill-formed sequence by U+FFFD.
class Utf8 {
public:
    static bool IsValid(std::string_view text);
    static std::u32string Decode(std::string_view text);
    static std::string Encode(std::u32string_view codePoints);
    static void Append(std::string& out, char32_t codePoint);
    // Number of code points.
    static std::size_t Length(std::string_view text);
    // Reads the code point at `offset` and moves `offset` past it.
    static char32_t Next(std::string_view text, std::size_t& offset);
    // UTF-16 conversions for formats that store text that way.
    static std::u16string ToUtf16(std::string_view text);
    static std::string FromUtf16(std::u16string_view text);
};

}  // namespace Vorn
