/*
 * Exercises the handles through which native code and Lua hold each other's values: delegates made
 * from script functions, native delegates called by scripts, references, tables and byte strings.
 * The fixture registers a small Test module whose functions store or call what a script passes in,
 * so a test can make a callback in Lua and then use it from C++. Much of it concerns lifetime and
 * errors: what survives a collection, a closed state or a release on another thread, and how an
 * exception crosses between the languages. The last tests check chunk modes and print on their own
 * states.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ScriptHarness.h"
#include "base/Event.h"
#include "engine/Debug.h"

namespace Vorn::Script::Binding {
namespace {

using Testing::Eval;

// Scripts subscribe to a native event with functions; removal must find the
// delegate made from the same function again.
struct Hub {
    Event<int> changed;
};

class HandleTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture, so scripts and test bodies work on the same hub and the
    // same kept delegate.
    void SetUp() override {
        state.Module("Test")
            .Function("Subscribe",
                      [this](const Delegate<void(int)>& handler) { hub.changed.Add(handler); })
            .Function("Unsubscribe",
                      [this](const Delegate<void(int)>& handler) { hub.changed.Remove(handler); })
            .Function("Count", [this] { return hub.changed.Count(); })
            .Function("Fire", [this](int value) { hub.changed.Invoke(value); })
            .Function("Fail", []() -> int { throw InvalidOperationException("native failure"); })
            .Function("Apply", [](const Delegate<int(int)>& f, int x) { return f(x); })
            .Function("Keep", [this](const Delegate<int(int)>& f) { kept = f; });
    }

    // Declared first and so destroyed last: kept and the handlers in hub, which may hold script
    // functions, are released while the state still exists.
    LuaState state;
    Hub hub;
    Delegate<int(int)> kept;
};

TEST_F(HandleTest, DelegatesFromTheSameFunctionAreEqual) {
    // Fire(2) adds 2 to seen. Unsubscribe then takes out onChanged alone, leaving one handler, and
    // Fire(5) no longer reaches seen, hence "2/1".
    EXPECT_EQ(Eval(state, R"(
        local seen = 0
        local function onChanged(v) seen = seen + v end
        Test.Subscribe(onChanged)
        Test.Subscribe(function(v) end)
        Test.Fire(2)
        Test.Unsubscribe(onChanged)
        local after = Test.Count()
        Test.Fire(5)
        return seen .. "/" .. after)"),
              "2/1");
}

TEST_F(HandleTest, DistinctClosuresAreDistinctDelegates) {
    // Every call of make builds a new closure, so Unsubscribe gets a function that was never
    // subscribed and removes nothing, although the source text is the same.
    EXPECT_EQ(Eval(state, R"(
        local function make() return function(v) end end
        Test.Subscribe(make())
        Test.Unsubscribe(make())
        return Test.Count())"),
              "1");
}

TEST_F(HandleTest, HeldDelegateSurvivesCollection) {
    Eval(state, "Test.Keep(function(x) return x * 3 end)");
    // Once Eval has returned, nothing in the script refers to the function; the native delegate
    // alone has to keep it from being collected.
    state.Collect();
    state.Collect();
    EXPECT_EQ(kept(4), 12);
}

TEST_F(HandleTest, ScriptFunctionOfFindsTheFunctionOnlyInScriptMadeCallbacks) {
    Eval(state, "Test.Keep(function(x) return x + 1 end)");
    const LuaFunction* function = ScriptFunctionOf(kept);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->Invoke<int>(4), 5);
    // A delegate around a native callable and an empty delegate both give null, so callers must
    // check before they use the result.
    EXPECT_EQ(ScriptFunctionOf(Delegate<int(int)>::FromCallable([](int x) { return x; })), nullptr);
    EXPECT_EQ(ScriptFunctionOf(Delegate<int(int)>()), nullptr);
}

TEST_F(HandleTest, ScriptErrorInDelegateCarriesTraceback) {
    Eval(state, "Test.Keep(function(x) error('bad ' .. x) end)");
    try {
        kept(1);
        FAIL() << "no error";
    } catch (const LuaException& error) {
        EXPECT_EQ(error.Message(), "test:1: bad 1");
        EXPECT_NE(error.Traceback().find("stack traceback:"), std::string::npos)
            << error.Traceback();
    }
    // The failed call must leave the Lua stack as it was, without the error value or traceback on
    // it.
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(HandleTest, DelegateAfterCloseThrowsInsteadOfCrashing) {
    Eval(state, "Test.Keep(function(x) return x end)");
    // The delegate outlives the Lua state it came from; calling it must then raise a native
    // exception and not reach into the closed state.
    state.Close();
    EXPECT_THROW(kept(1), InvalidOperationException);
}

TEST_F(HandleTest, NativeExceptionBecomesScriptErrorWithItsMessage) {
    EXPECT_EQ(Eval(state, "local ok, err = pcall(Test.Fail); return err"),
              "test:1: native failure");
    EXPECT_EQ(Eval(state, "local r = Test.Fail()"), "error: test:1: native failure");
}

TEST_F(HandleTest, ErrorsPassThroughNestedNativeCalls) {
    EXPECT_EQ(Eval(state, R"(
        local ok, err = pcall(Test.Apply, function(x) error('inner') end, 1)
        return (err:match('^[^\n]*')))"),
              "test:2: inner");
    EXPECT_EQ(Eval(state, "return Test.Apply(function(x) return x + 1 end, 1)"), "2");
    // The return value is checked on the native side, and the failed conversion comes back to the
    // calling script as an ordinary error.
    EXPECT_EQ(Eval(state,
                   "local ok, err = pcall(Test.Apply, function(x) return 'no' end, 1); return err"),
              "test:1: the script function returned string where int was expected");
}

TEST_F(HandleTest, NativeDelegatePushedToScriptsIsCallable) {
    state.SetGlobal("double", Delegate<int(int)>::FromCallable([](int x) { return 2 * x; }));
    EXPECT_EQ(Eval(state, "return double(21)"), "42");
}

TEST_F(HandleTest, HandleDroppedOnAnotherThreadIsReleasedByTheMainThread) {
    // A newproxy userdata is used because its metatable can carry __gc, which makes the moment of
    // collection visible to the test.
    Eval(state, R"(
        collected = false
        local p = newproxy(true)
        getmetatable(p).__gc = function() collected = true end
        held = {p}
        return 1)");
    LuaRef handle = state.GetGlobal("held");
    // From here on the native handle is the last thing that keeps the table alive.
    Eval(state, "held = nil");
    std::thread([moved = std::move(handle)]() mutable { moved.Reset(); }).join();
    lua_gc(state.L(), LUA_GCCOLLECT, 0);
    // A plain Lua collection is not enough: Reset on the other thread leaves the reference in
    // place, and state.Collect on this thread releases it before collecting.
    EXPECT_EQ(Eval(state, "return collected"), "false");
    state.Collect();
    EXPECT_EQ(Eval(state, "return collected"), "true");
}

TEST_F(HandleTest, TablesReadAndWrite) {
    LuaTable table = state.NewTable();
    table.Set("name", std::string("vorn"));
    table.Set(1, 2.5);
    state.SetGlobal("t", table);
    EXPECT_EQ(Eval(state, "return t.name .. t[1]"), "vorn2.5");
    EXPECT_EQ(table.Get<std::string>("name"), "vorn");
    // The length counts the array part, so the "name" key does not add to it.
    EXPECT_EQ(table.Length(), 1u);
    Eval(state, "function t:greet(who) return self.name .. ' greets ' .. who end");
    // InvokeMethod passes the table itself as self, which is where greet finds the name.
    EXPECT_EQ(table.InvokeMethod<std::string>("greet", std::string("you")), "vorn greets you");
}

TEST_F(HandleTest, MissingGlobalFunctionIsLoggedOnce) {
    auto sink = Engine::CaptureLogSink::Install();
    EXPECT_FALSE(state.GetFunction("NoSuchFunction").IsValid());
    EXPECT_FALSE(state.GetFunction("NoSuchFunction").IsValid());
    // The second lookup also returns an invalid function but adds no second warning.
    EXPECT_EQ(sink->Lines(Engine::LogType::Warning),
              std::vector<std::string>{"Lua function NoSuchFunction not exists"});
}

TEST_F(HandleTest, ByteStringsKeepEmbeddedZeros) {
    state.Module("Test").Function("Echo", [](const ByteString& bytes) {
        return ByteString(bytes.str() + std::string(1, '\0'));
    });
    // Three bytes go in and one zero is appended, giving 4. Byte 2 is the embedded zero, which a C
    // string conversion would have stopped at.
    EXPECT_EQ(Eval(state, "local s = Test.Echo('a\\0b'); return #s .. ':' .. s:byte(2)"), "4:0");
}

TEST(LuaStateTest, ChunkModeIsChecked) {
    LuaState state;
    std::string source = "return 1";
    EXPECT_THROW(state.LoadBuffer(source, "src", ChunkMode::Binary), LuaException);
    // A refused chunk must leave the state usable.
    EXPECT_EQ(Eval(state, "return 1"), "1");
    lua_settop(state.L(), 0);
    Eval(state, "bytes = string.dump(function() return 7 end)");
    std::string bytecode = state.GetGlobal("bytes").Type() == LUA_TSTRING ? "" : "x";
    lua_getglobal(state.L(), "bytes");
    std::size_t size = 0;
    // Bytecode may contain zero bytes, so it is copied by length, and before the pop, because Lua
    // vouches for the pointer only while the string is on the stack.
    const char* data = lua_tolstring(state.L(), -1, &size);
    bytecode.assign(data, size);
    lua_pop(state.L(), 1);
    try {
        state.LoadBuffer(bytecode, "bin", ChunkMode::Text);
        FAIL() << "bytecode ran as text";
    } catch (const LuaException& error) {
        EXPECT_NE(error.Message().find("attempt to load chunk with wrong mode"), std::string::npos)
            << error.Message();
    }
    LuaRef result = state.DoBuffer(bytecode, "bin", ChunkMode::Binary);
    result.Push(state.L());
    EXPECT_EQ(lua_tonumber(state.L(), -1), 7);
    lua_pop(state.L(), 1);
}

}  // namespace
}  // namespace Vorn::Script::Binding

// What a script prints goes to the engine log, its values joined by tabs as
// the standard print joins them.
TEST(LuaStatePrint, PrintWritesOneLogLine) {
    auto capture = Engine::CaptureLogSink::Install();
    Vorn::Script::Binding::LuaState state;
    state.DoString(
        "print('a', 1, nil, true, setmetatable({}, {__tostring = function() return 'T' end}))");
    // A print without arguments still writes a line, an empty one.
    state.DoString("print()");
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"a\t1\tnil\ttrue\tT", ""}));
}
