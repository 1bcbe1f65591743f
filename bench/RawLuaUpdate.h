#pragma once

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace VornBench {

// The smallest per-frame script: the update function the host calls each frame.
inline constexpr char UPDATE[] = "frames = 0; function LuaGameAppUpdate() frames = frames + 1 end";

// The baseline of the script-call benchmarks: the raw Lua C API looking the
// update function up and calling it, as a hand-written host would.
inline void BM_RawGetGlobalPCall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, UPDATE);
    for (auto _ : state) {
        lua_getglobal(L, "LuaGameAppUpdate");
        if (lua_pcall(L, 0, 0, 0) != 0)
            lua_pop(L, 1);
    }
    lua_close(L);
}

}  // namespace VornBench
