// Per-call cost of the binding against the raw Lua C API doing the same work:
// a bound method (object receiver, two numbers in, one out) called from a Lua
// loop, and a kept global function called from native code once per "frame";
// and a property read through a component's registered field against the same
// property written as a typed getter.
#include <lua.hpp>

#include <memory>

#include "RatioReporter.h"
#include "RawLuaUpdate.h"
#include "binding/Binding.h"
#include "binding/EngineScriptExports.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

using namespace Vorn::Script::Binding;

namespace {

struct Calc {
    double bias = 0.5;
    double Add(double a, double b) const { return a + b + bias; }
};

const char LOOP[] =
    "local c = ... ; local s = 0; for i = 1, 10000 do s = c:Add(i, s) end; return s";

int RawAdd(lua_State* L) {
    auto* calc = static_cast<std::shared_ptr<Calc>*>(luaL_checkudata(L, 1, "Calc"));
    double a = luaL_checknumber(L, 2);
    double b = luaL_checknumber(L, 3);
    lua_pushnumber(L, (*calc)->Add(a, b));
    return 1;
}

void RunLoop(benchmark::State& state, lua_State* L) {
    for (auto _ : state) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_BoundMethod(benchmark::State& state) {
    LuaState lua;
    lua.Module("Bench").Class<Calc>("Calc").Method("Add", &Calc::Add).End();
    lua_State* L = lua.L();
    luaL_loadstring(L, LOOP);
    PushValue(L, std::make_shared<Calc>());
    RunLoop(state, L);
}
BENCHMARK(BM_BoundMethod)->Repetitions(5);

void BM_RawCFunction(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, LOOP);
    new (lua_newuserdata(L, sizeof(std::shared_ptr<Calc>)))
        std::shared_ptr<Calc>(std::make_shared<Calc>());
    luaL_newmetatable(L, "Calc");
    lua_newtable(L);
    lua_pushcfunction(L, &RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, [](lua_State* L) {
        static_cast<std::shared_ptr<Calc>*>(lua_touserdata(L, 1))->~shared_ptr();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    RunLoop(state, L);
    lua_close(L);
}
BENCHMARK(BM_RawCFunction)->Repetitions(5);

const char READ_LOOP[] =
    "local t = ... ; local s = 0; for i = 1, 10000 do s = s + t.localPosition.x end; return s";

// Transform.localPosition as the engine's exports give it: its registered field.
void BM_RegisteredFieldRead(benchmark::State& state) {
    Engine::Player player;
    LuaState lua;
    OpenEngineScriptExports(lua);
    lua_State* L = lua.L();
    luaL_loadstring(L, READ_LOOP);
    PushValue(L, Engine::SceneObject::Create("bench")->transform());
    RunLoop(state, L);
}
BENCHMARK(BM_RegisteredFieldRead)->Repetitions(5);

// The same read through a property written with its typed getter and setter.
void BM_WrittenPropertyRead(benchmark::State& state) {
    Engine::Player player;
    LuaState lua;
    ModuleBuilder engine = lua.Module("Engine");
    engine.Class<Engine::Vector3>("Vector3").Field("x", &Engine::Vector3::x).End();
    engine.Class<Engine::Object>("Object").End();
    engine.Class<Engine::Component>("Component").Base<Engine::Object>().End();
    engine.Class<Engine::Transform>("Transform")
        .Base<Engine::Component>()
        .Property("localPosition", &Engine::Transform::localPosition,
                  &Engine::Transform::SetLocalPosition)
        .End();
    lua_State* L = lua.L();
    luaL_loadstring(L, READ_LOOP);
    PushValue(L, Engine::SceneObject::Create("bench")->transform());
    RunLoop(state, L);
}
BENCHMARK(BM_WrittenPropertyRead)->Repetitions(5);

using VornBench::BM_RawGetGlobalPCall;
using VornBench::UPDATE;

void BM_KeptFunctionCall(benchmark::State& state) {
    LuaState lua;
    lua.DoString(UPDATE);
    LuaFunction update = lua.GetFunction("LuaGameAppUpdate");
    for (auto _ : state)
        update.Call();
}
BENCHMARK(BM_KeptFunctionCall)->Repetitions(5);

BENCHMARK(BM_RawGetGlobalPCall)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_BoundMethod/repeats:5", "BM_RawCFunction/repeats:5", "at most 1.2x"},
         {"BM_KeptFunctionCall/repeats:5", "BM_RawGetGlobalPCall/repeats:5", "at most 1.2x"},
         {"BM_RegisteredFieldRead/repeats:5", "BM_WrittenPropertyRead/repeats:5", "at most 1.5x"}});
}
