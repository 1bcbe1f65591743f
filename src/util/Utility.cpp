#include "util/Utility.h"

#include "base/Exceptions.h"
#include "base/Regex.h"

namespace Vorn {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The two characters at `start` as one hexadecimal byte.
std::uint8_t HexByte(std::string_view text, std::size_t start) {
    if (start + 2 > text.size()) {
        throw ArgumentOutOfRangeException("length", "Index and length must refer to a location within the string.");
    }
    int high = HexDigit(text[start]);
    int low = HexDigit(text[start + 1]);
    if (high < 0 || low < 0) {
        throw FormatException("Could not find any recognizable digits.");
    }
    return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

bool Utility::Regex_IsMatch(std::string_view input, std::string_view pattern) {
    return Regex::IsMatch(input, pattern);
}

Utility::RGBA Utility::ColorHx16ToRGBA(std::string_view colorHx16toRGB) {
    RGBA color;
    color.r = HexByte(colorHx16toRGB, 0);
    color.g = HexByte(colorHx16toRGB, 2);
    color.b = HexByte(colorHx16toRGB, 4);
    color.a = colorHx16toRGB.size() > 6 ? HexByte(colorHx16toRGB, 6) : 255;
    return color;
}

std::string Utility::RGBAToColorHx16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t value : {r, g, b, a}) {
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0f];
    }
    return text;
}

}  // namespace Vorn
