/*
 * Converts between Lua values and packed binary strings, driven by a format string. Pack and
 * Unpack walk the format one letter at a time, read the optional repeat count behind it with
 * ReadCount, and keep a current byte order that starts as the machine's own and is set by the
 * marks. PutBytes and GetBytes copy in that order, so the code for each letter never swaps bytes
 * itself. Pack uses one argument per repeated item; Unpack moves a position through the data and
 * returns it, counted from 1, ahead of the values.
 */
#include "script/modules/LuaBpack.h"

#include <lua.hpp>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Looks at the first byte in memory of the 16-bit value 1: it is 1 on a little-endian machine and
// 0 on a big-endian one.
bool NativeLittle() {
    const std::uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

// Bytes of `value` (size bytes of it, little-endian order in memory) in the
// requested order.
void PutBytes(luaL_Buffer* buffer, const void* value, std::size_t size, bool little) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Bytes are reversed only when the wanted order differs from the machine's. On a little-endian
    // machine the 16-bit value 0x0102 lies as 02 01, so a big-endian write takes index 1 first and
    // yields 01 02.
    bool swap = little != NativeLittle();
    for (std::size_t i = 0; i < size; ++i)
        luaL_addchar(buffer, static_cast<char>(bytes[swap ? size - 1 - i : i]));
}

// The inverse of PutBytes. Copying byte by byte means the source needs no alignment, which matters
// because a value can start at any offset in the data.
void GetBytes(const unsigned char* from, void* value, std::size_t size, bool little) {
    auto* bytes = static_cast<unsigned char*>(value);
    bool swap = little != NativeLittle();
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = from[swap ? size - 1 - i : i];
}

// Takes the format pointer by reference and moves it past the digits it reads. With no digit the
// pointer stays put and the fallback is returned; "h12" gives 12 and "h0" gives 0.
std::size_t ReadCount(const char*& format, std::size_t fallback) {
    if (!std::isdigit(static_cast<unsigned char>(*format)))
        return fallback;
    std::size_t count = 0;
    while (std::isdigit(static_cast<unsigned char>(*format))) {
        count = count * 10 + static_cast<std::size_t>(*format++ - '0');
        // Checked after each digit, which keeps the multiplication from overflowing however long
        // the run of digits is.
        if (count > 0x7fffffff)
            return 0x7fffffff;
    }
    return count;
}

// Goes through a 64-bit integer and keeps the low bytes, so a value too wide for the letter wraps:
// 300 packed as an unsigned byte gives 44.
template <class T>
void PackInteger(lua_State* L, luaL_Buffer* buffer, int index, bool little) {
    lua_Number n = luaL_checknumber(L, index);
    T value;
    // Unsigned targets take non-negative numbers straight to uint64, so values from 2^63 up still
    // fit 'L'; negative ones go by way of int64, so -1 as 'H' gives 65535.
    if constexpr (std::is_signed_v<T>)
        value = static_cast<T>(static_cast<std::int64_t>(n));
    else
        value = static_cast<T>(n < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(n))
                                     : static_cast<std::uint64_t>(n));
    PutBytes(buffer, &value, sizeof(T), little);
}

int Pack(lua_State* L) {
    const char* format = luaL_checkstring(L, 1);
    int argument = 2;
    bool little = NativeLittle();
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (*format) {
        char letter = *format++;
        std::size_t count = ReadCount(format, 1);
        if (letter == '<' || letter == '>' || letter == '=') {
            little = letter == '<' || (letter == '=' && NativeLittle());
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(letter)))
            continue;
        // Each item uses one argument: "i3" reads three numbers, and a count of 0 writes nothing
        // and uses no argument.
        for (std::size_t i = 0; i < count; ++i, ++argument) {
            switch (letter) {
                case 'c':
                    PackInteger<std::int8_t>(L, &buffer, argument, little);
                    break;
                case 'b':
                    PackInteger<std::uint8_t>(L, &buffer, argument, little);
                    break;
                case 'h':
                    PackInteger<std::int16_t>(L, &buffer, argument, little);
                    break;
                case 'H':
                    PackInteger<std::uint16_t>(L, &buffer, argument, little);
                    break;
                case 'i':
                    PackInteger<std::int32_t>(L, &buffer, argument, little);
                    break;
                case 'I':
                    PackInteger<std::uint32_t>(L, &buffer, argument, little);
                    break;
                case 'l':
                    PackInteger<std::int64_t>(L, &buffer, argument, little);
                    break;
                case 'L':
                    PackInteger<std::uint64_t>(L, &buffer, argument, little);
                    break;
                case 'f': {
                    float value = static_cast<float>(luaL_checknumber(L, argument));
                    PutBytes(&buffer, &value, sizeof value, little);
                    break;
                }
                case 'd':
                case 'n': {
                    double value = luaL_checknumber(L, argument);
                    PutBytes(&buffer, &value, sizeof value, little);
                    break;
                }
                // The string letters differ in what surrounds the text: 'p', 'P' and 'a' put a
                // length of 1, 2 or 4 bytes in front, 'z' adds a zero byte behind, and 'A' writes
                // the bytes bare, so a reader must know the length some other way.
                case 'z':
                case 'A':
                case 'p':
                case 'P':
                case 'a': {
                    std::size_t size = 0;
                    const char* text = luaL_checklstring(L, argument, &size);
                    // The size is checked before it is narrowed; otherwise 256 in the one-byte
                    // form would be stored as 0.
                    if (letter == 'p' && size > 0xff)
                        return luaL_argerror(L, argument, "string longer than 255 bytes");
                    if (letter == 'P' && size > 0xffff)
                        return luaL_argerror(L, argument, "string longer than 65535 bytes");
                    if (letter == 'a' && size > 0xffffffffu)
                        return luaL_argerror(L, argument, "string too long");
                    if (letter == 'p') {
                        auto length = static_cast<std::uint8_t>(size);
                        PutBytes(&buffer, &length, 1, little);
                    } else if (letter == 'P') {
                        auto length = static_cast<std::uint16_t>(size);
                        PutBytes(&buffer, &length, 2, little);
                    } else if (letter == 'a') {
                        auto length = static_cast<std::uint32_t>(size);
                        PutBytes(&buffer, &length, 4, little);
                    }
                    luaL_addlstring(&buffer, text, size);
                    if (letter == 'z')
                        luaL_addchar(&buffer, '\0');
                    break;
                }
                default:
                    return luaL_error(L, "invalid format letter '%c'", letter);
            }
            // 'A' and 'z' take one string each; a count repeats them.
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

// Short data is not an error: reading stops at the first item that does not fit, and the values so
// far are returned with the index of that item. Three bytes read with "h2" give the index 3 and
// one value.
int Unpack(lua_State* L) {
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &size));
    const char* format = luaL_checkstring(L, 2);
    lua_Number init = luaL_optnumber(L, 3, 1);
    if (init < 1)
        return luaL_argerror(L, 3, "initial position must be at least 1");
    std::size_t position = static_cast<std::size_t>(init) - 1;
    bool little = NativeLittle();
    int results = 0;
    lua_pushnil(L);  // the next index, filled in at the end
    // The position is compared with the size first because the subtraction is unsigned and would
    // wrap for a start beyond the end of the data.
    auto need = [&](std::size_t bytes) { return position <= size && size - position >= bytes; };
    while (*format) {
        char letter = *format++;
        // Has to be noted before ReadCount moves the pointer, since for 'A' a missing count and a
        // count of 1 mean different things.
        bool counted = std::isdigit(static_cast<unsigned char>(*format)) != 0;
        std::size_t count = ReadCount(format, 1);
        if (letter == '<' || letter == '>' || letter == '=') {
            little = letter == '<' || (letter == '=' && NativeLittle());
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(letter)))
            continue;
        if (letter == 'A') {
            // A count is the string's length; without one, the rest of the data.
            std::size_t length = counted ? count : (position < size ? size - position : 0);
            // This break is outside the switch, so it leaves the format loop and reaches the
            // common ending.
            if (!need(length))
                break;
            lua_pushlstring(L, reinterpret_cast<const char*>(data + position), length);
            position += length;
            ++results;
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            luaL_checkstack(L, 2, "too many results");
            // The first switch finds how many bytes an item needs at the least: the whole of a
            // fixed-size value, the length prefix of 'p', 'P' and 'a', and none for 'z', whose end
            // is found by searching. The second switch may then read that many bytes without
            // checking again.
            std::size_t width = 0;
            switch (letter) {
                case 'c':
                case 'b':
                    width = 1;
                    break;
                case 'h':
                case 'H':
                    width = 2;
                    break;
                case 'i':
                case 'I':
                case 'f':
                    width = 4;
                    break;
                case 'l':
                case 'L':
                case 'd':
                case 'n':
                    width = 8;
                    break;
                case 'p':
                    width = 1;
                    break;
                case 'P':
                    width = 2;
                    break;
                case 'a':
                    width = 4;
                    break;
                case 'z':
                    width = 0;
                    break;
                default:
                    return luaL_error(L, "invalid format letter '%c'", letter);
            }
            if (!need(width))
                goto done;
            const unsigned char* at = data + position;
            switch (letter) {
                case 'c': {
                    std::int8_t v;
                    GetBytes(at, &v, 1, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'b': {
                    std::uint8_t v;
                    GetBytes(at, &v, 1, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'h': {
                    std::int16_t v;
                    GetBytes(at, &v, 2, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'H': {
                    std::uint16_t v;
                    GetBytes(at, &v, 2, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'i': {
                    std::int32_t v;
                    GetBytes(at, &v, 4, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'I': {
                    std::uint32_t v;
                    GetBytes(at, &v, 4, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'l': {
                    std::int64_t v;
                    GetBytes(at, &v, 8, little);
                    // A Lua number is a double, so 64-bit integers beyond 2^53 may be rounded
                    // here.
                    lua_pushnumber(L, static_cast<lua_Number>(v));
                    break;
                }
                case 'L': {
                    std::uint64_t v;
                    GetBytes(at, &v, 8, little);
                    lua_pushnumber(L, static_cast<lua_Number>(v));
                    break;
                }
                case 'f': {
                    float v;
                    GetBytes(at, &v, 4, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'd':
                case 'n': {
                    double v;
                    GetBytes(at, &v, 8, little);
                    lua_pushnumber(L, v);
                    break;
                }
                case 'z': {
                    // Searches only the bytes that are left. Without a zero byte the string counts
                    // as incomplete and the position stays at its start.
                    const void* end = std::memchr(at, 0, size - position);
                    if (!end)
                        goto done;
                    std::size_t length = static_cast<const unsigned char*>(end) - at;
                    lua_pushlstring(L, reinterpret_cast<const char*>(at), length);
                    position += length + 1;
                    ++results;
                    // Goes on with the for loop and skips the shared width step below, since the
                    // position has already moved.
                    continue;
                }
                case 'p':
                case 'P':
                case 'a': {
                    std::size_t length = 0;
                    if (letter == 'p') {
                        std::uint8_t v;
                        GetBytes(at, &v, 1, little);
                        length = v;
                    } else if (letter == 'P') {
                        std::uint16_t v;
                        GetBytes(at, &v, 2, little);
                        length = v;
                    } else {
                        std::uint32_t v;
                        GetBytes(at, &v, 4, little);
                        length = v;
                    }
                    // Prefix and text have to be there together, or neither is consumed. The bytes
                    // 03 61 62 63 read with 'p' need 1 + 3 = 4 bytes, give "abc" and move the
                    // position by 4.
                    if (!need(width + length))
                        goto done;
                    lua_pushlstring(L, reinterpret_cast<const char*>(at + width), length);
                    position += width + length;
                    ++results;
                    continue;
                }
            }
            position += width;
            ++results;
        }
    }
done:
    lua_pushnumber(L, static_cast<lua_Number>(position + 1));
    // The stack now holds the placeholder, the values and the position. With two values the
    // position is at -1 and the placeholder at -4, which is -results - 2; replacing it puts the
    // position in front of the values.
    lua_replace(L, -results - 2);
    return results + 1;
}

const luaL_Reg FUNCTIONS[] = {{"pack", Pack}, {"unpack", Unpack}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_libluabpack(lua_State* L) {
    luaL_register(L, "libluabpack", FUNCTIONS);
    return 1;
}
