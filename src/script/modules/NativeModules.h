#pragma once

struct lua_State;

namespace Vorn::Script::Binding {
class LuaState;
}

// Openers of the modules linked from Debian's static archives.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
}

namespace Vorn::Framework::Lua {

// Opens every native module the host gives scripts, in the host's order:
// libluabitwise, libluabpack, liblualongnumber, LuaSocket (socket.core and
// mime.core into package.preload), pb (with pb.slice, pb.buffer, pb.conv,
// pb.io and protoc into package.preload), lpeg, bit, then cjson and
// cjson.safe into package.loaded. Leaves the stack as it found it.
void OpenNativeModules(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Framework::Lua
