/*
 * Checks that a receiver with a full queue holds back without losing or reordering anything. Bytes
 * enter through Receive, whole frames are cut from them into a queue while the message and byte
 * limits leave room, and Update hands the queued bodies to the listeners. WaitForRoom stands
 * between the two: it cuts frames left over from earlier bytes and tells whether the receive loop
 * may read on. The first three tests drive these calls by hand; the last runs them over a real
 * connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FedReceiver.h"
#include "FrameDriver.h"
#include "TestServer.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSession.h"

using NetworkTest::BigEndian;
using NetworkTest::Frame;
using NetworkTest::FrameDriver;
using NetworkTest::TestConnection;
using NetworkTest::TestServer;
using Vorn::Framework::Network::Lua::LuaByteReceiver;
using Vorn::Framework::Network::Lua::LuaByteSession;

using NetworkTest::FedReceiver;

namespace {

// The index sits in the first four bytes, so a lost or swapped body shows in the comparison; the
// padding just sets the size. A size below four would cut into the index.
std::string Numbered(int32_t i, std::size_t size = 4) {
    std::string body = BigEndian(i);
    body.resize(size, 'x');
    return body;
}

}  // namespace

TEST(ReceiveBounds, AFullQueueLeavesTheRestOfTheBytesUncut) {
    struct Case {
        const char* name;
        int32_t maxMessages;
        int64_t maxBytes;
        std::size_t bodySize;
        // Room is judged before a frame is cut, not after: with a limit of 10 bytes and bodies of
        // 4, the third frame enters at 8 and brings the queue to 12. By the same rule a body of 64
        // enters an empty queue, so an oversized frame can't block the stream for ever.
        int32_t expectQueued;
    } cases[] = {
        {"message limit", 3, 1 << 20, 4, 3},
        {"byte limit", 1000, 10, 4, 3},  // 0, 4, 8 bytes queued have room
        {"one frame above the byte limit", 1000, 10, 64, 1},
        {"empty bodies count as messages", 5, 1, 0, 5},
        {"one empty body at a time", 1, 1 << 20, 0, 1},  // the last is due with no byte left
    };
    for (const auto& c : cases) {
        FedReceiver fed;
        fed.receiver.SetMaxQueuedMessages(c.maxMessages);
        fed.receiver.SetMaxQueuedBytes(c.maxBytes);
        std::string stream;
        for (int32_t i = 0; i < 10; ++i)
            stream += Frame(c.bodySize == 0 ? std::string() : Numbered(i, c.bodySize));
        fed.Feed(stream);
        EXPECT_EQ(fed.receiver.QueuedMessages(), c.expectQueued) << c.name;
        EXPECT_FALSE(fed.receiver.WaitForRoom(std::chrono::milliseconds(0))) << c.name;

        // Each pump makes room; the receive loop then cuts what was left.
        fed.Listen();
        // Forty rounds are far more than the ten that one frame per round needs, and they bound
        // the loop if frames stop coming.
        for (int round = 0; round < 40 && fed.bodies.size() < 10; ++round) {
            fed.receiver.Update();
            EXPECT_EQ(fed.receiver.QueuedMessages(), 0) << c.name;
            fed.receiver.WaitForRoom(std::chrono::milliseconds(0));
            EXPECT_LE(fed.receiver.QueuedMessages(), c.expectQueued) << c.name;
        }
        // One more pump after the tenth body: a frame delivered twice would raise the count above
        // ten.
        fed.receiver.Update();
        ASSERT_EQ(fed.bodies.size(), 10u) << c.name;
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(fed.bodies[i], c.bodySize == 0 ? std::string() : Numbered(i, c.bodySize))
                << c.name << " #" << i;
        EXPECT_EQ(fed.receiver.QueuedBytes(), 0) << c.name;
    }
}

namespace {

// The main thread empties the queue right after each decoding pass, the moment
// a receive loop is most likely to misjudge what is left.
class DrainedAfterEachPass : public LuaByteReceiver {
protected:
    // Runs in the thread that called Receive or WaitForRoom, here the test's own, so the listener
    // is called from inside those calls.
    void OnReceive() override {
        LuaByteReceiver::OnReceive();
        Update();
    }
};

}  // namespace

TEST(ReceiveBounds, FramesAFullQueueHeldBackAreCutBeforeTheSocketIsReadAgain) {
    DrainedAfterEachPass receiver;
    std::vector<std::string> bodies;
    receiver.Listen(LuaByteReceiver::Listener::FromCallable(
        [&](const std::string& body) { bodies.push_back(body); }));
    receiver.SetMaxQueuedMessages(3);
    std::string stream;
    for (int32_t i = 0; i < 10; ++i)
        stream += Frame(Numbered(i));
    // Three bodies are out when this returns, because the first pass stops at the queue limit
    // although the queue is emptied right after it.
    receiver.Receive(reinterpret_cast<const uint8_t*>(stream.data()),
                     static_cast<int32_t>(stream.size()));
    // Whole frames are still buffered: the loop may not go back to a read that
    // could block for ever, however empty the queue is by now.
    for (std::size_t expected : {6u, 9u}) {
        // Each call makes one pass of three frames, from 3 to 6 to 9, and still answers false
        // because a whole frame remains. The last frame goes with the next call, which then
        // answers true.
        EXPECT_FALSE(receiver.WaitForRoom(std::chrono::milliseconds(0)));
        EXPECT_EQ(bodies.size(), expected);
    }
    EXPECT_TRUE(receiver.WaitForRoom(std::chrono::milliseconds(0)));
    ASSERT_EQ(bodies.size(), 10u);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(bodies[i], Numbered(i)) << i;
}

TEST(ReceiveBounds, AnUpdateHandsOutAtMostItsBudget) {
    FedReceiver fed;
    fed.Listen();
    fed.receiver.SetMaxMessagesPerUpdate(3);
    std::string stream;
    for (int32_t i = 0; i < 10; ++i)
        stream += Frame(Numbered(i));
    fed.Feed(stream);
    std::vector<std::size_t> perUpdate;
    for (std::size_t seen = 0; fed.bodies.size() < 10 && perUpdate.size() < 10;
         seen = fed.bodies.size()) {
        fed.receiver.Update();
        perUpdate.push_back(fed.bodies.size() - seen);
    }
    EXPECT_EQ(perUpdate, (std::vector<std::size_t>{3, 3, 3, 1}));
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(fed.bodies[i], Numbered(i)) << i;
}

TEST(ReceiveBounds, AFloodingServerIsHeldBackAndLosesNothing) {
    // About 13 MB: far more than the loopback socket buffers hold, so the
    // server can only finish once the client reads again.
    constexpr int32_t FRAMES = 200000;
    constexpr std::size_t BODY = 60;
    std::atomic<bool> allWritten{false};
    TestServer server([&](TestConnection& connection) {
        std::string chunk;
        for (int32_t i = 0; i < FRAMES; ++i) {
            chunk += Frame(Numbered(i, BODY));
            // Frames are gathered into writes of at least 64 KiB; the second condition sends the
            // shorter remainder after the last frame.
            if (chunk.size() >= 64 * 1024 || i + 1 == FRAMES) {
                connection.Write(chunk);
                chunk.clear();
            }
        }
        allWritten.store(true);
        // No byte is expected here: the read keeps the connection open until the client hangs up.
        char rest;
        connection.ReadExact(&rest, 1);
    });

    FrameDriver frames;
    auto session = LuaByteSession::Create();
    LuaByteReceiver& receiver = *session->LuaByteReceiver();
    receiver.SetMaxQueuedMessages(1000);
    receiver.SetMaxMessagesPerUpdate(4096);
    bool connected = false;
    session->Connect(
        "127.0.0.1", server.Port(),
        LuaByteSession::ConnectedHandler::FromCallable([&](bool ok) { connected = ok; }));
    ASSERT_TRUE(frames.Until([&] { return connected; }));

    // No listener yet: the queue fills to its limit and stays there.
    ASSERT_TRUE(frames.Until([&] { return receiver.QueuedMessages() == 1000; }));
    EXPECT_EQ(receiver.QueuedMessages(), 1000);
    EXPECT_EQ(receiver.QueuedBytes(), 1000 * static_cast<int64_t>(BODY));
    EXPECT_FALSE(allWritten.load());

    int32_t next = 0;
    bool inOrder = true;
    std::size_t mostInOneFrame = 0;
    std::size_t thisFrame = 0;
    receiver.Listen(LuaByteReceiver::Listener::FromCallable([&](const std::string& body) {
        inOrder = inOrder && body == Numbered(next, BODY);
        ++next;
        ++thisFrame;
    }));
    ASSERT_TRUE(frames.Until(
        [&] {
            // Takes the count the listener has gathered since the previous check and starts a new
            // one, so what is compared with 4096 is a peak and not the total of 200000.
            mostInOneFrame = std::max(mostInOneFrame, thisFrame);
            thisFrame = 0;
            EXPECT_LE(receiver.QueuedMessages(), 1000);
            return next == FRAMES;
        },
        std::chrono::seconds(180)));
    EXPECT_TRUE(inOrder);
    EXPECT_LE(mostInOneFrame, 4096u);
    EXPECT_TRUE(allWritten.load());
    session->Disconnect();
}
