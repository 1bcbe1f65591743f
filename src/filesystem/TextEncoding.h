#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The platform's text encodings as far as the framework reads and writes text.
// Text inside the framework is UTF-8 in std::string. Any thread.
namespace Vorn {

enum class Encoding {
    UTF8,
    Unicode,           // UTF-16 little-endian
    BigEndianUnicode,  // UTF-16 big-endian
    Default,           // the platform's default: UTF-8 here
};

class TextEncoding {
public:
    // Decodes `bytes` as `encoding`; a byte-order mark at the start selects the
    // encoding instead and is not part of the text.
    static std::string Decode(std::span<const std::uint8_t> bytes,
                              Encoding encoding = Encoding::UTF8);
    // Encodes UTF-8 text, without a byte-order mark.
    static std::vector<std::uint8_t> Encode(std::string_view text,
                                            Encoding encoding = Encoding::UTF8);
    // Splits at "\n", "\r" and "\r\n"; a last line without terminator counts,
    // and there is no empty line after a final terminator.
    static std::vector<std::string> SplitLines(std::string_view text);
};

}  // namespace Vorn
