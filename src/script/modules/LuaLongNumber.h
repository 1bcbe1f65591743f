#pragma once

struct lua_State;

// The long-number module "liblualongnumber": signed 64-bit integers exact
// beyond 2^53, as userdata with arithmetic (wrapping), comparison, tostring,
// tonumber and the 8-byte big- or little-endian form.
extern "C" int luaopen_liblualongnumber(lua_State* L);
