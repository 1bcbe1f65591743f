/*
 * Reloads a Lua module inside a live state and checks what the game sees afterwards. The fixture
 * loads a first version and keeps a second reference to its table in the global `held`; the tests
 * reload from source text and read the outcome through that reference. They cover kept state,
 * versions that fail, the script hook a reload calls, and the lookup from file path to module
 * name.
 */
#include "script/LuaModuleReloader.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "binding/LuaException.h"
#include "binding/LuaState.h"

using Vorn::Framework::Lua::LuaModuleReloader;
using Vorn::Script::Binding::LuaException;
using Vorn::Script::Binding::LuaState;

namespace {

// A game module with running state, a local helper and a reference held elsewhere.
const char* FIRST = R"(
local Counter = { count = 0 }
local function Step(n) Counter.count = Counter.count + n end
function Counter.Tick() Step(1) end
function Counter.Name() return "first" end
return Counter
)";

class LuaModuleReloaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The source runs as the body of a function called at once, so its `return Counter`
        // becomes the loaded value and its locals stay private to it.
        state.DoString("package.loaded['Game.Counter'] = (function(...) " + std::string(FIRST) +
                       " end)()");
        // Two ticks of one bring count to 2, which differs from the 0 written in both versions'
        // source, so a reset would show.
        state.DoString("held = package.loaded['Game.Counter']; held.Tick(); held.Tick()");
    }
    std::string Eval(const std::string& expression) {
        state.DoString("result = tostring(" + expression + ")");
        lua_getglobal(state.L(), "result");
        std::string value = lua_tostring(state.L(), -1);
        lua_pop(state.L(), 1);
        return value;
    }
    LuaState state;
};

}  // namespace

TEST_F(LuaModuleReloaderTest, NewFunctionsWorkOnTheTableTheGameHolds) {
    LuaModuleReloader::Reload(state, "Game.Counter", R"(
local Counter = { count = 0, added = "new" }
local function Step(n) Counter.count = Counter.count + 10 * n end
function Counter.Tick() Step(1) end
function Counter.Name() return "second" end
return Counter
)");
    EXPECT_EQ(Eval("held.Name()"), "second");
    EXPECT_EQ(Eval("held.count"), "2");  // the state survived
    // `held.Tick` is looked up anew here: the second version adds 10 * 1 to the kept 2, which
    // gives 12.
    state.DoString("held.Tick()");
    EXPECT_EQ(Eval("held.count"), "12");  // and the new helper writes into it
    EXPECT_EQ(Eval("held.added"), "new");
    EXPECT_EQ(Eval("package.loaded['Game.Counter'] == held"), "true");
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(LuaModuleReloaderTest, ABrokenVersionLeavesThePreviousOneRunning) {
    struct Case {
        const char* name;
        const char* source;
        const char* message;
    } cases[] = {
        {"syntax", "local x = = 1", "Game.Counter:1: unexpected symbol near '='"},
        {"runtime", "error('no good')", "Game.Counter:1: no good"},
    };
    for (const auto& c : cases) {
        try {
            LuaModuleReloader::Reload(state, "Game.Counter", c.source);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const LuaException& error) {
            EXPECT_EQ(error.Message(), c.message) << c.name;
        }
        EXPECT_EQ(Eval("held.Name()"), "first") << c.name;
        EXPECT_EQ(lua_gettop(state.L()), 0) << c.name;
    }
}

TEST_F(LuaModuleReloaderTest, TheGameHearsOfEachReload) {
    state.DoString("reloads = {} function LuaGameAppReload(name) reloads[#reloads + 1] = name end");
    LuaModuleReloader::Reload(state, "Game.Counter", FIRST);
    EXPECT_EQ(Eval("reloads[1]"), "Game.Counter");
    // This hook raises, and its error must reach the caller as a LuaException with the stack still
    // balanced.
    state.DoString("function LuaGameAppReload(name) error('reacting failed') end");
    EXPECT_THROW(LuaModuleReloader::Reload(state, "Game.Counter", FIRST), LuaException);
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(LuaModuleReloaderTest, AFileIsTheLoadedModuleItsPathEndsIn) {
    struct Case {
        const char* path;
        const char* module;
    } cases[] = {
        {"Lua/Game/Counter.lua", "Game.Counter"},
        {"Game/Counter.lua", "Game.Counter"},
        {"Lua/Game/Other.lua", ""},
        {"Lua/Game/Counter.txt", ""},
        {".lua", ""},
    };
    // A path matches when it ends in .lua and its tail names a loaded module: Game.Other is not
    // loaded, so its path gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(LuaModuleReloader::LoadedModuleOf(state, c.path), c.module) << c.path;
    EXPECT_EQ(lua_gettop(state.L()), 0);
}
