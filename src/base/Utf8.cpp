/*
 * Converts between UTF-8, code points and UTF-16 without keeping any state. Next is the single
 * decoder: validation, decoding, counting and the way to UTF-16 all loop over it until the offset
 * reaches the end of the text. Append is the single encoder, used for code points and for UTF-16
 * input. Both put U+FFFD in place of what they cannot represent, so bad input never stops a
 * conversion.
 */
#include "base/Utf8.h"

namespace Vorn {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// The offset must lie inside the text, as the first byte is read unchecked. Each call moves it by
// at least one byte, which is what ends the callers' loops.
char32_t Utf8::Next(std::string_view text, std::size_t& offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(offset);
    std::size_t length;
    char32_t codePoint;
    // The smallest code point that needs this length; a lower result is an overlong form, such as
    // C0 80 for zero, and is refused below.
    char32_t minimum;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead is consumed alone.
        ++offset;
        return REPLACEMENT;
    }
    std::size_t i = 1;
    for (; i < length; ++i) {
        if (offset + i >= text.size() || !IsContinuation(byte(offset + i)))
            break;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(offset + i) & 0x3F);
    }
    // Stops before the byte that broke the sequence, so E2 41 gives U+FFFD and then 'A'.
    offset += i;
    if (i < length || codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return REPLACEMENT;
    }
    return codePoint;
}

bool Utf8::IsValid(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t start = offset;
        char32_t c = Next(text, offset);
        // A U+FFFD really written in the text is valid, so its bytes tell it from a decoding
        // failure.
        if (c == REPLACEMENT && text.substr(start, offset - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

std::u32string Utf8::Decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size())
        out += Next(text, offset);
    return out;
}

void Utf8::Append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = REPLACEMENT;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8::Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
        Append(out, c);
    return out;
}

std::size_t Utf8::Length(std::string_view text) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        Next(text, offset);
        ++count;
    }
    return count;
}

std::u16string Utf8::ToUtf16(std::string_view text) {
    std::u16string out;
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = Next(text, offset);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper and lower ten bits give the pair D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf8::FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half of a surrogate pair without its partner names no character.
            c = REPLACEMENT;
        }
        Append(out, c);
    }
    return out;
}

}  // namespace Vorn
