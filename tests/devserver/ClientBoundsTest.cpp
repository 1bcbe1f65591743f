// What idle, slow and hoarding clients may take of the development server, over
// real sockets on 127.0.0.1.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "TestClient.h"

namespace {

namespace Msg = GameNetwork::Message;
using namespace std::chrono_literals;

// Builds a frame's length prefix by hand, so that a test can announce a body it never finishes.
// The shifts are 24, 16, 8 and 0: 100 becomes the bytes 00 00 00 64.
std::string Be32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

class DevServerBounds : public ServerFixture {};

}  // namespace

TEST_F(DevServerBounds, IdleAndSlowClientsAreClosedAtTheirTimeOuts) {
    StartServer(DefaultAccounts(), [](Vorn::Tools::DevServerOptions& options) {
        options.IdleTimeoutMilliseconds = 300;
        options.FrameTimeoutMilliseconds = 300;
    });
    // The first row trips the idle limit, the others the frame limit. Both are 300 ms, so the log
    // text tells them apart. Two bytes of a length already count as an unfinished frame, and their
    // string needs its explicit size because the literal starts with a zero byte.
    struct Case {
        const char* name;
        std::string bytes;  // sent after a ping was answered
        const char* logged;
    } cases[] = {
        {"sends nothing", "", "dropped: no frame for 300 ms"},
        {"leaves a frame unfinished", Be32(100) + "only ten b",
         "dropped: a frame unfinished after 300 ms"},
        {"sends half a length", std::string("\0\0", 2), "dropped: a frame unfinished after 300 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(Port());
        // The answered ping proves that the server is serving this client before the row's bytes
        // go out.
        client.Send(Msg::CSPingMsg());
        client.Expect<Msg::SCPingMsg>();
        if (!c.bytes.empty())
            client.SendRaw(c.bytes);
        EXPECT_TRUE(client.WaitClosed());
        EXPECT_NE(WaitForLog(c.logged), "");
    }
    EXPECT_TRUE(WaitUntil([&] { return Server().ClientCount() == 0; }));
    EXPECT_EQ(Server().BufferedInput(), 0u);
}

TEST_F(DevServerBounds, ClientsThatSendFramesStayPastTheIdleTimeOut) {
    StartServer(DefaultAccounts(), [](Vorn::Tools::DevServerOptions& options) {
        options.IdleTimeoutMilliseconds = 2000;
    });
    TestClient client(Port());
    // Three seconds run past the 2000 ms limit, so a client that is still connected shows that its
    // frames restart the idle count.
    auto end = std::chrono::steady_clock::now() + 3s;
    int pings = 0;
    while (std::chrono::steady_clock::now() < end) {
        client.Send(Msg::CSPingMsg());
        client.Expect<Msg::SCPingMsg>();
        ++pings;
        // The client's own pace, not a wait for the server.
        std::this_thread::sleep_for(100ms);
    }
    // At most about 30 pings fit into 3 s with pauses of 100 ms. The low bound leaves room for a
    // slow machine.
    EXPECT_GT(pings, 5);
    EXPECT_EQ(Server().ClientCount(), 1u);
}

TEST_F(DevServerBounds, IdleClientsThatFillTheCapMakeRoomOnceTheyTimeOut) {
    StartServer(DefaultAccounts(), [](Vorn::Tools::DevServerOptions& options) {
        options.MaxClients = 3;
        options.IdleTimeoutMilliseconds = 500;
    });
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(std::make_unique<TestClient>(Port()));
    // A connect can succeed before the server has accepted it, so the count is awaited. After that
    // the next client is surely one over the cap.
    ASSERT_TRUE(WaitUntil([&] { return Server().ClientCount() == 3; }));
    {
        TestClient refused(Port());
        EXPECT_TRUE(refused.WaitClosed());
    }
    // These clients send nothing, so the 500 ms idle limit closes them and frees their places.
    for (auto& client : idle)
        EXPECT_TRUE(client->WaitClosed());
    TestClient late(Port());
    late.Send(Msg::CSPingMsg());
    late.Expect<Msg::SCPingMsg>();
}

TEST_F(DevServerBounds, UnfinishedFramesAreBoundedForAllClientsTogether) {
    constexpr size_t LIMIT = 1024 * 1024;
    // With its 4-byte length a part takes 307204 bytes. Three make 921612, under the limit of
    // 1048576, and a fourth would make 1228816.
    constexpr size_t PART = 300 * 1024;
    StartServer(DefaultAccounts(),
                [](Vorn::Tools::DevServerOptions& options) { options.MaxBufferedInput = LIMIT; });
    // Three clients each hold 300 KiB of a 1000 KiB frame: under the limit.
    std::vector<std::unique_ptr<TestClient>> holders;
    for (size_t i = 1; i <= 3; ++i) {
        holders.push_back(std::make_unique<TestClient>(Port()));
        holders.back()->SendRaw(Be32(1000 * 1024) + std::string(PART, 'x'));
        // Waiting for the exact total after each client keeps the sums predictable. The length
        // prefix counts as buffered input too.
        ASSERT_TRUE(WaitUntil([&] { return Server().BufferedInput() == i * (PART + 4); }))
            << Server().BufferedInput();
    }
    // A fourth would take the total past it: that one is closed.
    TestClient fourth(Port());
    fourth.SendRaw(Be32(1000 * 1024) + std::string(PART, 'x'));
    EXPECT_TRUE(fourth.WaitClosed());
    EXPECT_NE(WaitForLog("dropped: unfinished frames of all clients would pass 1048576 bytes"), "");
    EXPECT_LE(Server().BufferedInput(), LIMIT);
    // The three holders stay connected: the client whose bytes would pass the limit pays for it,
    // not those already within it.
    EXPECT_TRUE(WaitUntil([&] { return Server().ClientCount() == 3u; }));

    // What the holders held is given back as they go, and another client fits.
    holders.clear();
    ASSERT_TRUE(WaitUntil([&] { return Server().ClientCount() == 0; }));
    EXPECT_EQ(Server().BufferedInput(), 0u);
    TestClient next(Port());
    next.SendRaw(Be32(1000 * 1024) + std::string(PART, 'x'));
    EXPECT_TRUE(WaitUntil([&] { return Server().BufferedInput() == PART + 4; }));
    EXPECT_EQ(Server().ClientCount(), 1u);
}

TEST_F(DevServerBounds, AnswersWaitingForClientsThatDoNotReadAreBoundedInTotal) {
    constexpr size_t LIMIT = 256 * 1024;
    StartServer(DefaultAccounts(), [](Vorn::Tools::DevServerOptions& options) {
        options.MaxPendingOutputTotal = LIMIT;
    });
    // Far more pings than the loopback socket buffers hold answers for; the
    // client never reads.
    std::string pings;
    std::string ping = Vorn::Tools::MessageFrame::Encode(Msg::CSPingMsg());
    for (int i = 0; i < 1500000; ++i)
        pings += ping;
    TestClient hoarder(Port());
    // The server may close the connection while the pings are still being written, which makes the
    // send throw. Both outcomes are fine, as the log line and the counters below decide the test.
    try {
        hoarder.SendRaw(pings);
    } catch (const std::runtime_error&) {
        // Closed by the server before all was sent.
    }
    EXPECT_NE(WaitForLog("dropped: answers waiting for all clients would pass 262144 bytes"), "");
    EXPECT_TRUE(WaitUntil([&] { return Server().ClientCount() == 0; }));
    // Answers that were never delivered must leave the total together with their client, or later
    // clients would find it used up.
    EXPECT_EQ(Server().PendingOutput(), 0u);

    TestClient next(Port());
    next.Send(Msg::CSPingMsg());
    next.Expect<Msg::SCPingMsg>();
}
