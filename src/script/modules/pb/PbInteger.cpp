/*
 * Carries integers and doubles between Lua and C++ without silent loss of 64-bit values. Reading
 * goes through ToBits, which accepts a number or text and returns 64 raw bits that the public
 * functions view as signed or unsigned. Pushing chooses between number and decimal text by mode
 * and size.
 */
#include "script/modules/pb/PbInteger.h"

#include <charconv>
#include <string_view>

#include "script/modules/pb/PbError.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

// Both powers of two are exact doubles, while INT64_MAX is not, so the upper limits are tested
// with a strict less-than.
constexpr double TWO_63 = 9223372036854775808.0;
constexpr double TWO_64 = 18446744073709551616.0;
constexpr std::uint64_t EXACT = 1ULL << 53;

// Parses decimal or 0x hex text with an optional '-', as two's complement.
bool ParseText(std::string_view text, std::uint64_t& bits, bool& negative) {
    negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars stops at the first foreign character, so `end` must reach the end of the text:
    // "12x" fails, as do "-" and values beyond 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    // A magnitude of exactly 2^63 is allowed, as it is the lowest int64.
    if (negative && magnitude > (1ULL << 63))
        return false;
    // Negates in two's complement: "-1" becomes 64 one bits.
    bits = negative ? ~magnitude + 1 : magnitude;
    return true;
}

// Fractions are cut toward zero, so 2.9 gives 2. NaN fails each comparison and ends as out of
// range.
std::uint64_t ToBits(lua_State* L, int index, const std::string& what, bool isSigned) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        lua_Number n = lua_tonumber(L, index);
        if (n >= -TWO_63 && n < TWO_63)
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
        if (!isSigned && n >= 0 && n < TWO_64)
            return static_cast<std::uint64_t>(n);
        throw PbError(what + ": number out of range");
    }
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        std::uint64_t bits = 0;
        bool negative = false;
        if (ParseText(std::string_view(text, size), bits, negative)) {
            // "9223372036854775808" fits unsigned but not signed; ParseText has already bounded
            // negatives.
            if (isSigned && !negative && bits > static_cast<std::uint64_t>(INT64_MAX))
                throw PbError(what + ": number out of range");
            return bits;
        }
    }
    throw PbError(what + ": integer expected, got " + luaL_typename(L, index));
}

void PushText(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace

std::int64_t ToInt64(lua_State* L, int index, const std::string& what) {
    return static_cast<std::int64_t>(ToBits(L, index, what, true));
}

std::uint64_t ToUInt64(lua_State* L, int index, const std::string& what) {
    return ToBits(L, index, what, false);
}

// Text is refused, even "1.5", unlike in the integer converters.
double ToDouble(lua_State* L, int index, const std::string& what) {
    if (lua_type(L, index) != LUA_TNUMBER)
        throw PbError(what + ": number expected, got " + luaL_typename(L, index));
    return lua_tonumber(L, index);
}

void PushInt64(lua_State* L, std::int64_t value, Int64Mode mode) {
    // 2^53 itself still goes out as a number, 2^53 + 1 as text.
    bool exact =
        value >= -static_cast<std::int64_t>(EXACT) && value <= static_cast<std::int64_t>(EXACT);
    if (mode == Int64Mode::Number && exact)
        lua_pushnumber(L, static_cast<lua_Number>(value));
    else
        PushText(L, std::to_string(value));
}

void PushUInt64(lua_State* L, std::uint64_t value, Int64Mode mode) {
    if (mode == Int64Mode::Number && value <= EXACT)
        lua_pushnumber(L, static_cast<lua_Number>(value));
    else
        PushText(L, std::to_string(value));
}

}  // namespace Vorn::Framework::Lua::Pb
