/*
 * Drives the network classes from Lua scripts, first over a real local connection and then with
 * frames fed in by hand. The session test steps the player so that events arrive, and records them
 * in a script table that later chunks read. The receiver tests need no server: Receive queues
 * bytes, Update hands complete bodies to the listeners, and the order in the `seen` table shows
 * the queue rules. The last test calls Update from C++ and watches the stack.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ScriptHarness.h"
#include "TestServer.h"
#include "binding/LuaState.h"
#include "core/VornCore.h"
#include "engine/Player.h"
#include "network/ScriptExports.h"
#include "network/script/LuaByteReceiver.h"
#include "support/StepUntil.h"

using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;

namespace {

// Steps frames until the script expression `condition` is true, with a deadline.
bool StepUntil(Engine::Player& player, LuaState& state, const std::string& condition) {
    // The condition is evaluated afresh between frames of 1/60 second, so it must name globals;
    // locals of an earlier chunk are gone by then.
    return VornTest::StepUntil(
        player, [&] { return Eval(state, "return " + condition) == "true"; }, 1.0f / 60);
}

}  // namespace

TEST(NetworkScripts, ScriptSessionConnectsSendsAndReceivesFrames) {
    NetworkTest::TestServer server(NetworkTest::TestServer::Echo());
    Engine::Player player;
    Vorn::VornCore::Instance();
    LuaState state;
    Vorn::Framework::Network::OpenNetworkScriptExports(state);
    // `session` and `events` are left global on purpose: the session must outlive this chunk, and
    // the following chunks use both.
    ASSERT_EQ(Eval(state, R"(
        local Lua = Vorn.Framework.Network.Lua
        session = Lua.LuaByteSession.New()
        events = {}
        session:ListenConnected(function(ok) events[#events + 1] = 'connected ' .. tostring(ok) end)
        session:ListenDisconnected(function(message) events[#events + 1] = 'disconnected' end)
        session.LuaByteReceiver:Listen(function(body) events[#events + 1] = 'body ' .. body end)
        session:Connect('127.0.0.1', )" +
                              std::to_string(server.Port()) + R"(, function(ok) end)
        return true)"),
              "true");
    // Connecting finishes only as frames are stepped, so sending waits until the session reports
    // it.
    ASSERT_TRUE(StepUntil(player, state, "session.IsConnected"));
    // The first argument is the body length, which may be shorter than the string: 5 of 'hello
    // world' sends hello, and 1 of the next string sends a.
    EXPECT_EQ(Eval(state, "session.LuaByteSender:Send(5, 'hello world'); return true"), "true");
    EXPECT_EQ(Eval(state, "session.LuaByteSender:Send(1, 'ab\\0cd'); return true"), "true");
    // Three events are due: the connection and the two echoed bodies.
    ASSERT_TRUE(StepUntil(player, state, "#events >= 3"));
    EXPECT_EQ(Eval(state, "return table.concat(events, '|')"), "connected true|body hello|body a");
    // Nine bytes are asked of a five-byte string. The send must raise, with bodyLength in the
    // message, and not read past the end.
    EXPECT_EQ(Eval(state,
                   "return select(2, pcall(function() session.LuaByteSender:Send(9, 'short') "
                   "end)):match('bodyLength') ~= nil"),
              "true");
    Eval(state, "session:Disconnect()");
}

namespace {

// Script receivers fed by hand: frame(body) is a frame's bytes, fresh() a new
// receiver.
const char FED_RECEIVERS[] = R"(
    function frame(body)
        local n = #body
        return string.char(math.floor(n / 16777216) % 256, math.floor(n / 65536) % 256,
                           math.floor(n / 256) % 256, n % 256) .. body
    end
    function fresh() return Vorn.Framework.Network.Lua.LuaByteReceiver() end
    return true)";

}  // namespace

TEST(NetworkScripts, ScriptListenersGetEveryBodyAsTheQueueRulesSay) {
    LuaState state;
    Vorn::Framework::Network::OpenNetworkScriptExports(state);
    // frame puts the body's length in front as four bytes, high byte first, without counting those
    // four: frame('x') is 0, 0, 0, 1 and then x.
    ASSERT_EQ(Eval(state, FED_RECEIVERS), "true");
    // A body leaves the queue before its listeners run, and all of them get it before the next
    // body is taken. So 60 listeners record x 60 times, then y. After an error on 'bad', the
    // second listener never sees that body and 'later' waits for the next Update. Without
    // listeners, bodies stay queued. In the last case the first listener, still handling 1, adds 3
    // and 4 and pumps: both listeners get 2, 3, 4 there, and only then does the second one get 1,
    // hence 2,3,4,1.
    const Vorn::Script::Binding::Testing::EvalCase cases[] = {
        {"bodies arrive whole, zero bytes and empty ones included", R"(
            local r, seen = fresh(), {}
            r:Listen(function(b) seen[#seen + 1] = #b .. ':' .. (b:gsub('%z', '0')) end)
            r:Receive(frame('ab\0cd') .. frame('') .. frame('x'))
            r:Update()
            return table.concat(seen, '|'))",
         "5:ab0cd|0:|1:x"},
        {"each of many listeners gets each body", R"(
            local r, seen = fresh(), {}
            for i = 1, 60 do r:Listen(function(b) seen[#seen + 1] = b end) end
            r:Receive(frame('x') .. frame('y'))
            r:Update()
            return #seen .. ' ' .. seen[1] .. seen[60] .. seen[61] .. seen[120])",
         "120 xxyy"},
        {"a failing listener ends the pass and later bodies wait", R"(
            local r, seen = fresh(), {}
            r:Listen(function(b) if b == 'bad' then error('listener failed') end end)
            r:Listen(function(b) seen[#seen + 1] = b end)
            r:Receive(frame('ok') .. frame('bad') .. frame('later'))
            local ok, message = pcall(r.Update, r)
            local first = table.concat(seen, '|')
            r:Update()
            return tostring(ok) .. ' ' .. tostring(message:match('listener failed') ~= nil) ..
                   ' ' .. first .. ' ' .. table.concat(seen, '|'))",
         "false true ok ok|later"},
        {"a listener clearing the listeners leaves the rest queued", R"(
            local r, seen = fresh(), {}
            r:Listen(function(b) seen[#seen + 1] = b; r.OnReceived = nil end)
            r:Receive(frame('one') .. frame('two'))
            r:Update()
            r:Listen(function(b) seen[#seen + 1] = 'then ' .. b end)
            r:Update()
            return table.concat(seen, '|'))",
         "one|then two"},
        {"a listener replacing itself hands the next body to the new one", R"(
            local r, seen = fresh(), {}
            r:Listen(function(b)
                seen[#seen + 1] = 'old ' .. b
                r.OnReceived = function(b2) seen[#seen + 1] = 'new ' .. b2 end
            end)
            r:Receive(frame('one') .. frame('two'))
            r:Update()
            return table.concat(seen, '|'))",
         "old one|new two"},
        {"a listener pumping again takes the next bodies in order", R"(
            local r, a, b = fresh(), {}, {}
            r:Listen(function(x)
                a[#a + 1] = x
                if x == '1' then r:Receive(frame('3') .. frame('4')); r:Update() end
            end)
            r:Listen(function(x) b[#b + 1] = x end)
            r:Receive(frame('1') .. frame('2'))
            r:Update()
            return table.concat(a, ',') .. ' ' .. table.concat(b, ','))",
         "1,2,3,4 2,3,4,1"},
    };
    Vorn::Script::Binding::Testing::ExpectEvals(state, cases);
}

// An Update from native code leaves the script stack as it found it, also when
// a script listener fails, and keeps the bodies after the failing one.
TEST(NetworkScripts, ANativeUpdateLeavesTheScriptStackAsItWas) {
    LuaState state;
    Vorn::Framework::Network::OpenNetworkScriptExports(state);
    ASSERT_EQ(Eval(state, FED_RECEIVERS), "true");
    ASSERT_EQ(Eval(state, R"(
        receiver, seen = fresh(), {}
        receiver:Listen(function(b)
            seen[#seen + 1] = b
            if b == 'bad' then error('listener failed') end
        end)
        receiver:Receive(frame('ok') .. frame('bad') .. frame('later'))
        return true)"),
              "true");
    lua_State* L = state.L();
    lua_getglobal(L, "receiver");
    // The shared pointer keeps the receiver usable from C++ after the value is popped, and the
    // depth is measured only once the stack is back to normal.
    auto receiver = Vorn::Script::Binding::Arg<
        std::shared_ptr<Vorn::Framework::Network::Lua::LuaByteReceiver>>::Get(L, -1);
    lua_pop(L, 1);
    int top = lua_gettop(L);
    // No pcall surrounds this call, so the script error has to arrive as a C++ exception, with
    // nothing left on the stack.
    EXPECT_THROW(receiver->Update(), Vorn::Script::Binding::LuaException);
    EXPECT_EQ(lua_gettop(L), top);
    receiver->Update();
    EXPECT_EQ(lua_gettop(L), top);
    // 'bad' appears once: the listener records the body before it raises, and the second Update
    // goes on with 'later'.
    EXPECT_EQ(Eval(state, "return table.concat(seen, '|')"), "ok|bad|later");
}
