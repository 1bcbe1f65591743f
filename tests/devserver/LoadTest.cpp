// Many clients at once against one server: all log in and ping while
// misbehaving clients are dropped alone.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "TestClient.h"

namespace {

namespace Msg = GameNetwork::Message;

class DevServerLoad : public ServerFixture {};

TEST_F(DevServerLoad, TwoHundredClientsLogInAndPingWhileMisbehavingOnesAreDropped) {
    constexpr int CLIENTS = 200;
    constexpr int PASSWORD_CLIENTS = CLIENTS / 2;
    std::string accounts = "{\"accounts\":[";
    for (int i = 0; i < PASSWORD_CLIENTS; ++i) {
        // JSON allows no trailing comma, so the separator goes before each entry but the first.
        if (i)
            accounts += ",";
        accounts += AccountJson("player" + std::to_string(i), "secret-" + std::to_string(i));
    }
    StartServer(accounts + "]}");

    // Every client is connected before any logs in, so that all are served at once.
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < CLIENTS; ++i)
        clients.push_back(std::make_unique<TestClient>(Port()));
    // A connect can succeed before the server has accepted the connection, so the test waits for
    // the server's own count to reach 200.
    ASSERT_TRUE(WaitUntil([&] { return Server().ClientCount() == CLIENTS; }));

    // Indexes 0 to 99 log in with a password from the accounts file, 100 to 199 with a device id
    // such as "device-100".
    for (int i = 0; i < CLIENTS; ++i) {
        if (i < PASSWORD_CLIENTS)
            clients[i]->Send(
                PasswordLogin("player" + std::to_string(i), "secret-" + std::to_string(i)));
        else
            clients[i]->Send(QuickLogin("device-" + std::to_string(i)));
    }
    // Two clients misbehave while the logins are being answered.
    TestClient garbage(Port());
    // The explicit length keeps the zero bytes. Built from the bare literal, the string would end
    // at the first zero and be empty.
    garbage.SendRaw(std::string("\x00\x00\x00\x08\xde\xad\xbe\xef\x01\x02\x03\x04", 12));
    TestClient oversized(Port());
    oversized.SendRaw(std::string("\x10\x00\x00\x00", 4));

    int loggedIn = 0;
    // Answers are read in client order, whatever order they were sent in; those of later clients
    // wait in their sockets. Expect throws on a wrong or late message, which ends the test.
    for (int i = 0; i < CLIENTS; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        auto login = clients[i]->Expect<Msg::SCLoginMsg>();
        EXPECT_FALSE(login->FailSystemInfo());
        clients[i]->Expect<Msg::SCNoticeCreateNewCharMsg>();
        loggedIn += !login->FailSystemInfo();
    }
    EXPECT_EQ(loggedIn, CLIENTS);
    EXPECT_TRUE(garbage.WaitClosed());
    EXPECT_TRUE(oversized.WaitClosed());

    // All pings go out before any answer is read, so the server has many outstanding at once.
    for (auto& client : clients)
        client->Send(Msg::CSPingMsg());
    int pinged = 0;
    for (auto& client : clients) {
        client->Expect<Msg::SCPingMsg>();
        ++pinged;
    }
    EXPECT_EQ(pinged, CLIENTS);
    EXPECT_TRUE(WaitUntil([&] { return Server().ClientCount() == CLIENTS; }));

    // Each line holding "dropped" adds one, so exactly two means that no well-behaved client was
    // dropped.
    int drops = 0;
    for (const auto& line : LogLines())
        drops += line.find("dropped") != std::string::npos;
    EXPECT_EQ(drops, 2);
}

}  // namespace
