#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptHarness.h"
#include "TestServer.h"
#include "binding/LuaState.h"
#include "core/VornCore.h"
#include "engine/Player.h"
#include "network/ScriptExports.h"
#include "support/StepUntil.h"

using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;

namespace {

// Steps frames until the script expression `condition` is true, with a deadline.
bool StepUntil(Engine::Player& player, LuaState& state, const std::string& condition) {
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
    ASSERT_TRUE(StepUntil(player, state, "session.IsConnected"));
    EXPECT_EQ(Eval(state, "session.LuaByteSender:Send(5, 'hello world'); return true"), "true");
    EXPECT_EQ(Eval(state, "session.LuaByteSender:Send(1, 'ab\\0cd'); return true"), "true");
    ASSERT_TRUE(StepUntil(player, state, "#events >= 3"));
    EXPECT_EQ(Eval(state, "return table.concat(events, '|')"), "connected true|body hello|body a");
    EXPECT_EQ(Eval(state,
                   "return select(2, pcall(function() session.LuaByteSender:Send(9, 'short') "
                   "end)):match('bodyLength') ~= nil"),
              "true");
    Eval(state, "session:Disconnect()");
}
