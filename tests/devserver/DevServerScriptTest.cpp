// The development server with a game's own Lua answers and faults, over real
// sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ServerFixture.h"
#include "TestClient.h"
#include "base/Exceptions.h"
#include "protocol/IdlProtocol.h"
#include "protocol/IdlRecord.h"

namespace {

namespace Msg = GameNetwork::Message;

class DevServerScripted : public ServerFixture {};

TEST_F(DevServerScripted, HandlersAnswerWithRecordsAndKeepPerClientState) {
    // The ping handler returns nothing, so its SCServerInfoMsg comes in place of the built-in
    // answer. The login handler returns true, so the built-in SCLoginMsg still follows.
    StartScriptedServer(R"lua(
        on("connect", function(client) client.state.pings = 0 end)
        on("CSPingMsg", function(client, msg)
          client.state.pings = client.state.pings + 1
          client:send("SCServerInfoMsg", {currentServerTime = client.state.pings})
        end)
        on("CSLoginMsg", function(client, msg)
          log("login from " .. msg.quickLogin.deviceId)
          return true -- and the built-in answer too
        end)
    )lua");
    TestClient first(Port()), second(Port());
    for (int i = 1; i <= 2; ++i) {
        first.Send(Msg::CSPingMsg());
        EXPECT_EQ(first.Expect<Msg::SCServerInfoMsg>()->CurrentServerTime(), i);
    }
    // The count starts at 1 again although the first client has reached 2, so the state belongs to
    // the client and not to the script.
    second.Send(Msg::CSPingMsg());
    EXPECT_EQ(second.Expect<Msg::SCServerInfoMsg>()->CurrentServerTime(), 1);

    first.Send(QuickLogin("phone-1"));
    EXPECT_FALSE(first.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
    EXPECT_NE(WaitForLog("script: login from phone-1"), "");
}

// With a game's own .thrift file the script receives and answers the game's
// messages; the built-in answers stay.
TEST_F(DevServerScripted, AnswersTheGamesOwnMessages) {
    auto protocol = std::make_shared<const Msg::IdlProtocol>(
        Msg::IdlProtocol::WithGameFiles({std::string(VORN_TEST_DATA_DIR) + "/idl/chess.thrift"}));
    std::string path = (_folder / "server.lua").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the server reads it. In the script the map key 3 is the string "3".
    std::ofstream(path) << R"lua(
        on("CSChessMoveMsg", function(client, msg)
          client:send("SCChessMovedMsg", {moves = {msg.move}, check = msg.captured["3"] == "ROOK"})
        end)
    )lua";
    StartServer(DefaultAccounts(), [&](Vorn::Tools::DevServerOptions& options) {
        options.Script = path;
        options.Protocol = protocol;
    });
    // Server, client and record share one protocol object, so all three agree on the game's
    // messages.
    TestClient client(Port(), Msg::GameRecords(protocol));
    Msg::IdlRecord move(protocol, "CSChessMoveMsg");
    move.SetValue(
        nlohmann::json::parse(R"({"move": {"from": 12, "to": 28}, "captured": {"3": "ROOK"}})"));
    client.Send(move);
    auto answer = client.Receive();
    EXPECT_EQ(answer.MessageId, 500002);
    // The JSON library sorts object keys, so "check" comes before "moves" although the script
    // names them the other way round.
    EXPECT_EQ(Msg::GameRecords::ToJson(*answer.Record).dump(),
              R"({"check":true,"moves":[{"from":12,"to":28}]})");
    client.Send(Msg::CSPingMsg());
    client.Expect<Msg::SCPingMsg>();
}

TEST_F(DevServerScripted, BroadcastsAndTimersReachEveryClient) {
    // The script declares id before it calls every, so that the timer function captures the local.
    // In a single "local id = every(...)" the inner id would be a global and nil. The timer
    // cancels itself on its second tick.
    StartScriptedServer(R"lua(
        local ticks = 0
        on("CSPingMsg", function(client)
          local id
          id = every(10, function()
            ticks = ticks + 1
            broadcast("SCServerInfoMsg", {currentServerTime = ticks})
            if ticks == 2 then cancel(id) end
          end)
        end)
    )lua");
    TestClient first(Port()), second(Port());
    // Without this wait the second client might not be known to the server yet and miss the first
    // broadcast.
    ASSERT_TRUE(WaitUntil([&] { return Server().ClientCount() == 2; }));
    first.Send(Msg::CSPingMsg());
    for (TestClient* client : {&first, &second}) {
        EXPECT_EQ(client->Expect<Msg::SCServerInfoMsg>()->CurrentServerTime(), 1);
        EXPECT_EQ(client->Expect<Msg::SCServerInfoMsg>()->CurrentServerTime(), 2);
    }
}

// Each fault, on the built-in answer to a ping.
TEST_F(DevServerScripted, FaultsChangeWhatTheServerSends) {
    // A count of times = 0 leaves the answer untouched, as does a fault on another message. The
    // oversized row shares the outcome "garbage", which stands for any error other than a closed
    // connection or a time-out.
    struct Case {
        const char* name;
        const char* fault;
        const char* outcome;  // "answer", "none", "closed", "garbage"
    } cases[] = {
        {"delay", "fault{message = 'SCPingMsg', delay = 50}", "answer"},
        {"drop", "fault{message = 'SCPingMsg', drop = true}", "none"},
        {"cut", "fault{message = 'SCPingMsg', cut = true}", "closed"},
        {"garbage", "fault{message = 'SCPingMsg', garbage = 12}", "garbage"},
        {"oversized", "fault{message = 'SCPingMsg', oversized = true}", "garbage"},
        {"once only", "fault{message = 'SCPingMsg', drop = true, times = 0}", "answer"},
        {"other message", "fault{message = 'SCLoginMsg', cut = true}", "answer"},
        {"per client", "on('connect', function(client) client:fault{cut = true} end)", "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartScriptedServer(c.fault);
        TestClient client(Port());
        client.Send(Msg::CSPingMsg());
        std::string outcome;
        try {
            // Where no answer is due the full wait is spent, so it is short. The 10 s of the other
            // rows merely bound a failure.
            client.Expect<Msg::SCPingMsg>(
                std::chrono::milliseconds(c.outcome == std::string("none") ? 300 : 10000));
            outcome = "answer";
        } catch (const std::exception& e) {
            std::string what = e.what();
            // The outcome is read from the wording of the client's exceptions, so a change of
            // "closed" or "in time" there must be repeated here.
            outcome = what.find("closed") != std::string::npos    ? "closed"
                      : what.find("in time") != std::string::npos ? "none"
                                                                  : "garbage";
            if (outcome != c.outcome)
                ADD_FAILURE() << what;
        }
        EXPECT_EQ(outcome, c.outcome);
        // The next round starts another server through the same fixture, so this one is stopped
        // first.
        _server->Stop();
    }
}

TEST_F(DevServerScripted, AFailingHandlerCutsItsClientOnly) {
    StartScriptedServer(R"lua(
        on("CSPingMsg", function(client) error("no pings today") end)
    )lua");
    // Both connect before the fault, so the second client's login shows that the server and its
    // script outlive the failing handler.
    TestClient failing(Port()), other(Port());
    failing.Send(Msg::CSPingMsg());
    EXPECT_TRUE(failing.WaitClosed());
    EXPECT_NE(WaitForLog("no pings today"), "");
    other.Send(QuickLogin("phone-2"));
    EXPECT_FALSE(other.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
}

TEST_F(DevServerScripted, ABrokenScriptStopsTheStartNamingTheFileAndLine) {
    for (const char* script :
         {"on('CSPingMsg', function() end", "on('NoSuchMsg', function() end)"}) {
        try {
            StartScriptedServer(script);
            ADD_FAILURE() << "started with " << script;
        } catch (const Vorn::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("server.lua:1:"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
