/*
 * Turns raw bytes into spaced hex text and back; FromHex skips white space, so it reads what ToHex
 * writes.
 */
#include "script/modules/pb/PbHex.h"

#include <cctype>

#include "script/modules/pb/PbError.h"

namespace Vorn::Framework::Lua::Pb {

std::string ToHex(std::string_view bytes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    // Unsigned, because a negative char would give an index outside DIGITS.
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text.push_back(' ');
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 0xf]);
    }
    return text;
}

std::string FromHex(std::string_view text) {
    std::string bytes;
    // The first digit of a pair waiting for its second, or -1 when none waits.
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Skipped even inside a pair: "9 6" is the byte 0x96.
        if (std::isspace(c))
            continue;
        if (!std::isxdigit(c))
            throw PbError("pb.fromhex: not a hex digit at " + std::to_string(i + 1));
        int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        throw PbError("pb.fromhex: odd count of hex digits");
    return bytes;
}

}  // namespace Vorn::Framework::Lua::Pb
