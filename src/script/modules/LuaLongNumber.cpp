/*
 * Gives scripts signed 64-bit integers as userdata, each a box holding one std::int64_t under a
 * shared metatable. Operands enter through Check, which accepts a box, a Lua number or a string;
 * arithmetic runs on plain integers, and Make boxes the result anew, so no function here changes
 * an existing value. The arithmetic functions serve both as metamethods and as module functions.
 * The opener has to create the metatable before Make or Check can rely on it.
 */
#include "script/modules/LuaLongNumber.h"

#include <lua.hpp>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Registry key of the metatable, which is also what marks a userdata as a long number.
const char METATABLE[] = "liblualongnumber.int64";

std::int64_t* Make(lua_State* L, std::int64_t value) {
    auto* box = static_cast<std::int64_t*>(lua_newuserdata(L, sizeof(std::int64_t)));
    *box = value;
    luaL_getmetatable(L, METATABLE);
    lua_setmetatable(L, -2);
    return box;
}

// The text is copied into a buffer with its own terminator, and the 64-byte limit leaves room for
// it. On failure the caller's value is not touched.
bool Parse(const char* text, std::size_t size, std::int64_t& value) {
    if (size == 0 || size > 64)
        return false;
    char buffer[72];
    std::memcpy(buffer, text, size);
    buffer[size] = 0;
    const char* start = buffer;
    bool hex = (size > 2 && buffer[0] == '0' && (buffer[1] == 'x' || buffer[1] == 'X')) ||
               (size > 3 && buffer[0] == '-' && buffer[1] == '0' &&
                (buffer[2] == 'x' || buffer[2] == 'X'));
    char* end = nullptr;
    // strtoull and strtoll do not reset errno on success, so an old value has to be cleared first.
    errno = 0;
    if (hex) {
        bool negative = buffer[0] == '-';
        std::uint64_t magnitude = std::strtoull(start + (negative ? 1 : 0), &end, 16);
        if (errno != 0 || *end != 0)
            return false;
        // Hex covers all 64 bits as a pattern: 0xffffffffffffffff gives -1, and -0x10 gives -16.
        // Decimal text has to fit the signed range.
        value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        return true;
    }
    long long parsed = std::strtoll(start, &end, 10);
    if (errno != 0 || *end != 0 || end == start)
        return false;
    value = parsed;
    return true;
}

// A long number, an integral number within range, or a decimal/hex string.
std::int64_t Check(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TUSERDATA:
            return *static_cast<std::int64_t*>(luaL_checkudata(L, index, METATABLE));
        case LUA_TNUMBER: {
            lua_Number n = lua_tonumber(L, index);
            // Written in the negative so that NaN fails too. The upper bound is excluded because
            // 2^63 is one more than the largest int64.
            if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0)) {
                luaL_argerror(L, index, "number out of the 64-bit range");
            }
            return static_cast<std::int64_t>(n);
        }
        case LUA_TSTRING: {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            std::int64_t value = 0;
            if (!Parse(text, size, value))
                luaL_argerror(L, index, "not a 64-bit integer");
            return value;
        }
        default:
            luaL_typerror(L, index, "long number");
            return 0;
    }
}

// Arithmetic in unsigned form: overflow wraps instead of being undefined.
std::int64_t Wrap(std::uint64_t value) {
    return static_cast<std::int64_t>(value);
}
std::uint64_t U(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

int New(lua_State* L) {
    Make(L, lua_isnoneornil(L, 1) ? 0 : Check(L, 1));
    return 1;
}
int Add(lua_State* L) {
    Make(L, Wrap(U(Check(L, 1)) + U(Check(L, 2))));
    return 1;
}
int Sub(lua_State* L) {
    Make(L, Wrap(U(Check(L, 1)) - U(Check(L, 2))));
    return 1;
}
int Mul(lua_State* L) {
    Make(L, Wrap(U(Check(L, 1)) * U(Check(L, 2))));
    return 1;
}
int Div(lua_State* L) {
    std::int64_t a = Check(L, 1), b = Check(L, 2);
    if (b == 0)
        return luaL_error(L, "long number division by zero");
    // INT64_MIN / -1 would be 2^63, which int64 cannot hold, so the result wraps to INT64_MIN.
    // Other quotients are cut towards zero: -7 / 2 gives -3.
    Make(L, (a == INT64_MIN && b == -1) ? a : a / b);
    return 1;
}
int Mod(lua_State* L) {
    std::int64_t a = Check(L, 1), b = Check(L, 2);
    if (b == 0)
        return luaL_error(L, "long number modulo by zero");
    // The remainder takes the sign of the dividend: -7 mod 2 gives -1, where Lua's own % gives 1.
    Make(L, (a == INT64_MIN && b == -1) ? 0 : a % b);
    return 1;
}
int Unm(lua_State* L) {
    Make(L, Wrap(0 - U(Check(L, 1))));
    return 1;
}
// Lua calls __eq only for two operands of the same type, so comparing a long number with a plain
// number by == is false without coming here.
int Eq(lua_State* L) {
    lua_pushboolean(L, Check(L, 1) == Check(L, 2));
    return 1;
}
int Lt(lua_State* L) {
    lua_pushboolean(L, Check(L, 1) < Check(L, 2));
    return 1;
}
int Le(lua_State* L) {
    lua_pushboolean(L, Check(L, 1) <= Check(L, 2));
    return 1;
}
int ToString(lua_State* L) {
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRId64, Check(L, 1));
    lua_pushstring(L, text);
    return 1;
}
int ToNumber(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(Check(L, 1)));
    return 1;
}
// fromBytes(eight bytes[, "little"]): big-endian unless asked otherwise.
int FromBytes(lua_State* L) {
    std::size_t size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &size));
    if (size != 8)
        return luaL_argerror(L, 1, "eight bytes expected");
    bool little = lua_isstring(L, 2) && std::strcmp(lua_tostring(L, 2), "little") == 0;
    std::uint64_t value = 0;
    // The most significant byte goes in first, so the little-endian form is walked from index 7
    // down. Six zero bytes followed by 01 00 give 256 in big-endian order.
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[little ? 7 - i : i];
    Make(L, Wrap(value));
    return 1;
}
int ToBytes(lua_State* L) {
    std::uint64_t value = U(Check(L, 1));
    bool little = lua_isstring(L, 2) && std::strcmp(lua_tostring(L, 2), "little") == 0;
    char bytes[8];
    for (int i = 7; i >= 0; --i, value >>= 8)
        bytes[little ? 7 - i : i] = static_cast<char>(value & 0xff);
    lua_pushlstring(L, bytes, 8);
    return 1;
}
int IsLong(lua_State* L) {
    bool is = false;
    // lua_getmetatable pushes nothing when there is no metatable, so the two values are popped
    // only inside this branch.
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        luaL_getmetatable(L, METATABLE);
        is = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
    }
    lua_pushboolean(L, is);
    return 1;
}

// The named arithmetic also works when neither operand is a long number, where an operator would
// use Lua's doubles: add("9007199254740993", 1) gives exactly 9007199254740994.
const luaL_Reg FUNCTIONS[] = {
    {"new", New},         {"tostring", ToString}, {"tonumber", ToNumber}, {"fromBytes", FromBytes},
    {"toBytes", ToBytes}, {"islong", IsLong},     {"add", Add},           {"sub", Sub},
    {"mul", Mul},         {"div", Div},           {"mod", Mod},           {nullptr, nullptr},
};

const luaL_Reg METHODS[] = {
    {"__add", Add}, {"__sub", Sub},           {"__mul", Mul},     {"__div", Div},
    {"__mod", Mod}, {"__unm", Unm},           {"__eq", Eq},       {"__lt", Lt},
    {"__le", Le},   {"__tostring", ToString}, {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_liblualongnumber(lua_State* L) {
    luaL_newmetatable(L, METATABLE);
    // With a null name luaL_register fills the table on top of the stack, here the metatable,
    // instead of creating a module.
    luaL_register(L, nullptr, METHODS);
    lua_newtable(L);
    lua_pushcfunction(L, ToString);
    lua_setfield(L, -2, "tostring");
    lua_pushcfunction(L, ToNumber);
    lua_setfield(L, -2, "tonumber");
    lua_pushcfunction(L, ToBytes);
    lua_setfield(L, -2, "toBytes");
    // This table is what makes value:tostring(), value:tonumber() and value:toBytes() work on a
    // boxed number.
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    luaL_register(L, "liblualongnumber", FUNCTIONS);
    return 1;
}
