#pragma once

#include <lua.hpp>

#include <optional>
#include <string_view>

namespace Vorn::Framework::Lua::Pb {

// pb.slice: a read cursor over a copy of some bytes, with a stack of levels
// (slice:enter() steps into a length-delimited value, slice:leave() back out).
// Opener of require('pb.slice').
int OpenSlice(lua_State* L);

// The unread part of the current level when `index` holds a slice.
std::optional<std::string_view> TestSlice(lua_State* L, int index);

}  // namespace Vorn::Framework::Lua::Pb
