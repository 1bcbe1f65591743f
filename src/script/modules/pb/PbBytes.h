#pragma once

#include <lua.hpp>

#include <optional>
#include <string_view>

namespace Vorn::Framework::Lua::Pb {

// The bytes a script hands the pb modules: a string, a pb.slice (its unread
// part) or a pb.buffer; nullopt for any other value. The view lives as long
// as the value stays on the stack unchanged.
std::optional<std::string_view> TestBytes(lua_State* L, int index);
// As TestBytes, raising "<who>: string, pb.slice or pb.buffer expected" otherwise.
std::string_view CheckBytes(lua_State* L, int index, const char* who);
// The part of `data` from the optional positions at iIndex and jIndex,
// counted as string.sub counts them (1-based, negative from the end).
std::string_view SubBytes(lua_State* L, std::string_view data, int iIndex, int jIndex);
// The optional integer at `index`, or `fallback` when it is none or nil.
long OptInteger(lua_State* L, int index, long fallback, const char* who);

}  // namespace Vorn::Framework::Lua::Pb
