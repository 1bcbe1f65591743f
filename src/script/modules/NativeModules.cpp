/*
 * Fills a Lua state with its native modules by running their openers in a fixed sequence. Open
 * discards what an opener returns, so such a module is reachable only through what the opener
 * itself registers; the cjson pair goes through OpenIntoLoaded, which stores the returned table.
 * The socket and mime cores are only entered in package.preload, so their openers wait for the
 * first require.
 */
#include "script/modules/NativeModules.h"

#include <lua.hpp>

#include "binding/LuaState.h"
#include "script/modules/LuaBitwise.h"
#include "script/modules/LuaBpack.h"
#include "script/modules/LuaLongNumber.h"
#include "script/modules/LuaPb.h"

namespace Vorn::Framework::Lua {

namespace {

// Each opener runs as a protected call, as the interpreter's require would run it.
void Open(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    Vorn::Script::Binding::ProtectedCall(L, 1, 0);
}

// cjson's openers leave their table without registering it anywhere.
void OpenIntoLoaded(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    Vorn::Script::Binding::ProtectedCall(L, 1, 1);
    // The registry's _LOADED is the table scripts see as package.loaded. require looks there
    // first, so it returns this module without searching for a loader.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

int OpenSocketCore(lua_State* L) {
    return luaopen_socket_core(L);
}
int OpenMimeCore(lua_State* L) {
    return luaopen_mime_core(L);
}

}  // namespace

void OpenNativeModules(Vorn::Script::Binding::LuaState& state) {
    lua_State* L = state.L();
    int top = lua_gettop(L);
    Open(L, &luaopen_libluabitwise, "libluabitwise");
    Open(L, &luaopen_libluabpack, "libluabpack");
    Open(L, &luaopen_liblualongnumber, "liblualongnumber");

    state.SetSocketEnabled(true);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, &OpenSocketCore);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, &OpenMimeCore);
    lua_setfield(L, -2, "mime.core");
    lua_pop(L, 2);

    Open(L, &luaopen_pb, "pb");
    Open(L, &luaopen_lpeg, "lpeg");
    Open(L, &luaopen_bit, "bit");
    OpenIntoLoaded(L, &luaopen_cjson, "cjson");
    OpenIntoLoaded(L, &luaopen_cjson_safe, "cjson.safe");
    // Restores the height from entry, whatever the calls above left behind.
    lua_settop(L, top);
}

}  // namespace Vorn::Framework::Lua
