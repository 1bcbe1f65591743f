#pragma once

#include <lua.hpp>

namespace Vorn::Framework::Lua::Pb {

// The module table of a userdata type (pb.buffer, pb.slice), left on the stack:
// the type's metatable gets `length` as __len, `toString` as __tostring and
// `collect` as __gc, and `functions` serve both as the module and as the
// values' methods.
int OpenUserdataModule(lua_State* L, const char* typeName, lua_CFunction length,
                       lua_CFunction toString, lua_CFunction collect, const luaL_Reg* functions);

}  // namespace Vorn::Framework::Lua::Pb
