#pragma once

#include <lua.hpp>

#include <string>

namespace Vorn::Framework::Lua::Pb {

// pb.buffer: a growing byte string that scripts pack wire values into and
// pb.encode can append to. Opener of require('pb.buffer').
int OpenBuffer(lua_State* L);

// The buffer's bytes when `index` holds a buffer, else nullptr.
std::string* TestBuffer(lua_State* L, int index);

}  // namespace Vorn::Framework::Lua::Pb
