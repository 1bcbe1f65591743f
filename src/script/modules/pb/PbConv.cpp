#include "script/modules/pb/PbConv.h"

#include <lua.hpp>

#include <cstring>

#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbInteger.h"
#include "script/modules/pb/PbState.h"
#include "script/modules/pb/PbWire.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

Int64Mode Mode(lua_State* L) {
    return CurrentState(L).options.int64Mode;
}

// conv.encode_int32(v) -> v as a signed 32-bit value (wrapped)
int EncodeInt32(lua_State* L) {
    return Guard(L, [&] {
        lua_pushnumber(L, static_cast<std::int32_t>(ToInt64(L, 1, "conv.encode_int32")));
        return 1;
    });
}

// conv.encode_uint32(v) -> v as an unsigned 32-bit value (wrapped)
int EncodeUInt32(lua_State* L) {
    return Guard(L, [&] {
        lua_pushnumber(L, static_cast<std::uint32_t>(ToUInt64(L, 1, "conv.encode_uint32")));
        return 1;
    });
}

// conv.encode_sint32(v) -> the zig-zag code of v
int EncodeSInt32(lua_State* L) {
    return Guard(L, [&] {
        auto value = static_cast<std::int32_t>(ToInt64(L, 1, "conv.encode_sint32"));
        lua_pushnumber(L, Wire::ZigZag32(value));
        return 1;
    });
}

// conv.decode_sint32(code) -> the value of a zig-zag code
int DecodeSInt32(lua_State* L) {
    return Guard(L, [&] {
        auto code = static_cast<std::uint32_t>(ToUInt64(L, 1, "conv.decode_sint32"));
        lua_pushnumber(L, Wire::UnZigZag32(code));
        return 1;
    });
}

// conv.encode_sint64(v) -> the zig-zag code of a 64-bit v
int EncodeSInt64(lua_State* L) {
    return Guard(L, [&] {
        PushUInt64(L, Wire::ZigZag64(ToInt64(L, 1, "conv.encode_sint64")), Mode(L));
        return 1;
    });
}

// conv.decode_sint64(code) -> the 64-bit value of a zig-zag code
int DecodeSInt64(lua_State* L) {
    return Guard(L, [&] {
        PushInt64(L, Wire::UnZigZag64(ToUInt64(L, 1, "conv.decode_sint64")), Mode(L));
        return 1;
    });
}

// conv.encode_float(n) -> the 32 bits of n as a float
int EncodeFloat(lua_State* L) {
    return Guard(L, [&] {
        auto value = static_cast<float>(ToDouble(L, 1, "conv.encode_float"));
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        lua_pushnumber(L, bits);
        return 1;
    });
}

// conv.decode_float(bits) -> the float of 32 bits
int DecodeFloat(lua_State* L) {
    return Guard(L, [&] {
        auto bits = static_cast<std::uint32_t>(ToUInt64(L, 1, "conv.decode_float"));
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        lua_pushnumber(L, value);
        return 1;
    });
}

// conv.encode_double(n) -> the 64 bits of n (a 64-bit value)
int EncodeDouble(lua_State* L) {
    return Guard(L, [&] {
        double value = ToDouble(L, 1, "conv.encode_double");
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PushUInt64(L, bits, Mode(L));
        return 1;
    });
}

// conv.decode_double(bits) -> the double of 64 bits
int DecodeDouble(lua_State* L) {
    return Guard(L, [&] {
        std::uint64_t bits = ToUInt64(L, 1, "conv.decode_double");
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        lua_pushnumber(L, value);
        return 1;
    });
}

const luaL_Reg FUNCTIONS[] = {
    {"encode_int32", EncodeInt32},
    {"encode_uint32", EncodeUInt32},
    {"encode_sint32", EncodeSInt32},
    {"decode_sint32", DecodeSInt32},
    {"encode_sint64", EncodeSInt64},
    {"decode_sint64", DecodeSInt64},
    {"encode_float", EncodeFloat},
    {"decode_float", DecodeFloat},
    {"encode_double", EncodeDouble},
    {"decode_double", DecodeDouble},
    {nullptr, nullptr},
};

}  // namespace

int OpenConv(lua_State* L) {
    lua_newtable(L);
    luaL_register(L, nullptr, FUNCTIONS);
    return 1;
}

}  // namespace Vorn::Framework::Lua::Pb
