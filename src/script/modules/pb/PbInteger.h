#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace Vorn::Framework::Lua::Pb {

// 64-bit integers at the script boundary. Lua numbers are doubles, exact only
// up to 2^53, so wider values travel as decimal text: scripts may pass either
// a number or a decimal (or 0x hex) string, and get back what the state's
// int64 option says.
enum class Int64Mode {
    Number,  // a number while exact, decimal text beyond 2^53
    String,  // always decimal text
};

// Errors name `what` (a field path or a format letter).
std::int64_t ToInt64(lua_State* L, int index, const std::string& what);
// Negative values are taken as two's complement, as protobuf stores them.
std::uint64_t ToUInt64(lua_State* L, int index, const std::string& what);
double ToDouble(lua_State* L, int index, const std::string& what);

void PushInt64(lua_State* L, std::int64_t value, Int64Mode mode);
void PushUInt64(lua_State* L, std::uint64_t value, Int64Mode mode);

}  // namespace Vorn::Framework::Lua::Pb
