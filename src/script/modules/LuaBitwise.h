#pragma once

struct lua_State;

// The bitwise module "libluabitwise": 32-bit operations whose results are
// unsigned (0 .. 2^32-1), unlike LuaJIT's bit, whose results are signed.
extern "C" int luaopen_libluabitwise(lua_State* L);
