#pragma once

#include <lua.hpp>

#include <new>

namespace Vorn::Script::Binding {

// The one T of a state: made on first use in a userdata kept in the registry
// under `key` (the address of a variable of the caller's), destroyed when the
// state closes. Main thread only.
template <class T>
T& StateObject(lua_State* L, void* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* object = static_cast<T*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (object)
        return *object;
    lua_pushlightuserdata(L, key);
    object = new (lua_newuserdata(L, sizeof(T))) T();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, [](lua_State* state) {
        static_cast<T*>(lua_touserdata(state, 1))->~T();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return *object;
}

}  // namespace Vorn::Script::Binding
