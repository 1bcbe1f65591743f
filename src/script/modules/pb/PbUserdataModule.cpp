/*
 * Sets up a userdata type's metatable and method table together.
 */
#include "script/modules/pb/PbUserdataModule.h"

namespace Vorn::Framework::Lua::Pb {

int OpenUserdataModule(lua_State* L, const char* typeName, lua_CFunction length,
                       lua_CFunction toString, lua_CFunction collect, const luaL_Reg* functions) {
    luaL_newmetatable(L, typeName);
    lua_pushcfunction(L, length);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, toString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_pushvalue(L, -1);
    // The stack holds metatable, functions, functions: -3 is the metatable, and the copy is
    // consumed, leaving the functions on top to return.
    lua_setfield(L, -3, "__index");
    return 1;
}

}  // namespace Vorn::Framework::Lua::Pb
