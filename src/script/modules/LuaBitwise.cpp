/*
 * Gives Lua scripts 32-bit bit operations on ordinary Lua numbers. Operands become unsigned 32-bit
 * values through ToBits, shift counts are masked by Shift, and integer results go back through
 * Push, so they lie between 0 and 4294967295. Nothing is kept between calls.
 */
#include "script/modules/LuaBitwise.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>

namespace {

// Any number to its low 32 bits, negative numbers in two's complement.
std::uint32_t ToBits(lua_State* L, int index) {
    lua_Number n = luaL_checknumber(L, index);
    if (!std::isfinite(n))
        luaL_argerror(L, index, "number is not finite");
    // fmod keeps the sign of its operand, so a negative remainder is moved up by 2^32: -1 becomes
    // 4294967295, and 4294967301 becomes 5.
    lua_Number wrapped = std::fmod(std::trunc(n), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return static_cast<std::uint32_t>(wrapped);
}

int Push(lua_State* L, std::uint32_t value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

// Keeps the count in 0 to 31, the range C++ defines for a 32-bit shift: 33 acts as 1 and -1 as 31.
int Shift(lua_State* L) {
    return static_cast<int>(luaL_checknumber(L, 2)) & 31;
}

// Folds from the first argument on, so a single argument comes back as its own 32-bit value and a
// call with none is an error.
int BAnd(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    for (int i = 2, n = lua_gettop(L); i <= n; ++i)
        value &= ToBits(L, i);
    return Push(L, value);
}

int BOr(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    for (int i = 2, n = lua_gettop(L); i <= n; ++i)
        value |= ToBits(L, i);
    return Push(L, value);
}

int BXor(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    for (int i = 2, n = lua_gettop(L); i <= n; ++i)
        value ^= ToBits(L, i);
    return Push(L, value);
}

int BNot(lua_State* L) {
    return Push(L, ~ToBits(L, 1));
}
int LShift(lua_State* L) {
    return Push(L, ToBits(L, 1) << Shift(L));
}
int RShift(lua_State* L) {
    return Push(L, ToBits(L, 1) >> Shift(L));
}
int ArShift(lua_State* L) {
    // The signed type makes the shift copy the sign bit: 0x80000000 shifted by 4 gives 0xf8000000.
    auto value = static_cast<std::int32_t>(ToBits(L, 1));
    return Push(L, static_cast<std::uint32_t>(value >> Shift(L)));
}
int Rol(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    int n = Shift(L);
    // A zero count is split off because the other half would then shift by 32, which is undefined.
    // Rotating 0x80000001 left by 1 gives 3.
    return Push(L, n == 0 ? value : (value << n) | (value >> (32 - n)));
}
int Ror(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    int n = Shift(L);
    return Push(L, n == 0 ? value : (value >> n) | (value << (32 - n)));
}
int Test(lua_State* L) {
    lua_pushboolean(L, (ToBits(L, 1) & ToBits(L, 2)) != 0);
    return 1;
}
int ToBit(lua_State* L) {
    return Push(L, ToBits(L, 1));
}
int ToHex(lua_State* L) {
    std::uint32_t value = ToBits(L, 1);
    int digits = static_cast<int>(luaL_optnumber(L, 2, 8));
    if (digits < 1 || digits > 8)
        return luaL_argerror(L, 2, "digits must be 1 to 8");
    char text[9];
    // Fills from the right with the lowest digits, so 0x12345678 with 4 digits gives "5678" and
    // 255 gives "00ff".
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = "0123456789abcdef"[value & 15];
    lua_pushlstring(L, text, static_cast<std::size_t>(digits));
    return 1;
}

const luaL_Reg FUNCTIONS[] = {
    {"band", BAnd},     {"bor", BOr},       {"bxor", BXor},       {"bnot", BNot},
    {"lshift", LShift}, {"rshift", RShift}, {"arshift", ArShift}, {"rol", Rol},
    {"ror", Ror},       {"test", Test},     {"tobit", ToBit},     {"tohex", ToHex},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_libluabitwise(lua_State* L) {
    luaL_register(L, "libluabitwise", FUNCTIONS);
    return 1;
}
