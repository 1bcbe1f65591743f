/*
 * Converts between encoded file bytes and the framework's UTF-8 strings, and splits such text into
 * lines. Decode lets a byte-order mark overrule the caller's encoding, then passes UTF-16 through
 * FromUtf16 and repairs ill-formed UTF-8. Encode goes the other way without checking its UTF-8
 * input first.
 */
#include "filesystem/TextEncoding.h"

#include "base/Utf8.h"

namespace Vorn {

namespace {

std::string FromUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stops before an odd last byte, which is dropped. The bytes 41 00 make 0x0041, "A", in
    // little-endian order.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                                  : char16_t(bytes[i + 1] << 8 | bytes[i]));
    }
    return Utf8::FromUtf16(units);
}

}  // namespace

std::string TextEncoding::Decode(std::span<const std::uint8_t> bytes, Encoding encoding) {
    // The mark is cut off before decoding, or it would show up as U+FEFF at the start of the text.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes = bytes.subspan(3);
        encoding = Encoding::UTF8;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bytes = bytes.subspan(2);
        encoding = Encoding::Unicode;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bytes = bytes.subspan(2);
        encoding = Encoding::BigEndianUnicode;
    }
    switch (encoding) {
        case Encoding::Unicode:
            return FromUtf16(bytes, false);
        case Encoding::BigEndianUnicode:
            return FromUtf16(bytes, true);
        // Covers both UTF8 and Default.
        default: {
            std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // Ill-formed sequences become U+FFFD, as the platform's decoder does.
            if (Utf8::IsValid(raw))
                return std::string(raw);
            return Utf8::Encode(Utf8::Decode(raw));
        }
    }
}

std::vector<std::uint8_t> TextEncoding::Encode(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::Unicode || encoding == Encoding::BigEndianUnicode) {
        std::u16string units = Utf8::ToUtf16(text);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(units.size() * 2);
        for (char16_t unit : units) {
            std::uint8_t high = unit >> 8, low = unit & 0xFF;
            if (encoding == Encoding::Unicode) {
                bytes.push_back(low);
                bytes.push_back(high);
            } else {
                bytes.push_back(high);
                bytes.push_back(low);
            }
        }
        return bytes;
    }
    // UTF-8 is copied byte for byte, ill-formed sequences included.
    return {text.begin(), text.end()};
}

std::vector<std::string> TextEncoding::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the '\n' of a pair so that it does not end a second, empty line: "a\r\nb" gives
        // "a" and "b", while "a\n\nb" keeps the empty line between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace Vorn
