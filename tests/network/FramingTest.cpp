/*
 * Feeds hand-made byte streams to the script receiver and reads back what the sender writes, with
 * no socket involved. A frame is a four-byte big-endian body length followed by the body. On the
 * receiving side Receive cuts and queues bodies, and Update later hands them to the listeners, so
 * most tests feed first and then update. The sender tests use senders without a connection: Send
 * throws, yet the framed bytes can still be read from its buffer. The last test checks how a
 * session joins the two.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FedReceiver.h"
#include "TestServer.h"
#include "network/NetworkExceptions.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSender.h"
#include "network/script/LuaByteSession.h"

using NetworkTest::BigEndian;
using NetworkTest::Frame;
using Vorn::Delegate;
using Vorn::Framework::Network::SessionDisconnectException;
using Vorn::Framework::Network::SessionException;
using Vorn::Framework::Network::Lua::LuaByteReceiver;
using Vorn::Framework::Network::Lua::LuaByteSender;
using Vorn::Framework::Network::Lua::LuaByteSession;

using NetworkTest::FedReceiver;

namespace {

// Takes all that is buffered. The string is sized from Count first, so zero bytes in a length
// prefix are kept and not taken as an end.
std::string ReadAll(Vorn::Core::IByteBufferReader& buffer) {
    std::string out(static_cast<std::size_t>(buffer.Count()), '\0');
    buffer.ReadBytes(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

}  // namespace

TEST(LuaByteReceiver, CutsFramesHoweverTheBytesArrive) {
    std::string stream = Frame("first") + Frame("") + Frame(std::string(3000, 'x')) + Frame("last");
    struct Case {
        const char* name;
        std::size_t piece;
    } cases[] = {{"one byte per read", 1},
                 {"three bytes", 3},
                 {"4 KiB", 4096},
                 {"all at once", stream.size()}};
    for (const auto& c : cases) {
        FedReceiver fed;
        fed.Listen();
        // substr cuts the last piece short where the stream ends, so the piece size need not
        // divide the stream's length.
        for (std::size_t at = 0; at < stream.size(); at += c.piece)
            fed.Feed(stream.substr(at, c.piece));
        fed.receiver.Update();
        ASSERT_EQ(fed.bodies.size(), 4u) << c.name;
        EXPECT_EQ(fed.bodies[0], "first") << c.name;
        EXPECT_EQ(fed.bodies[1], "") << c.name;
        EXPECT_EQ(fed.bodies[2], std::string(3000, 'x')) << c.name;
        EXPECT_EQ(fed.bodies[3], "last") << c.name;
    }
}

// Frames are cut in place from the ring buffer; one whose length or body runs
// across the ring's end is put together from both ends.
TEST(LuaByteReceiver, CutsFramesAcrossTheRingBuffersEnd) {
    constexpr int32_t RING = LuaByteReceiver::RECEIVE_BUFFER_CAPACITY;
    struct Case {
        const char* name;
        // With "second" as the first body, a start of RING - 7 leaves room for the four length
        // bytes and "sec", and "ond" wraps to the front. RING - 10 fits the whole frame, 4 + 6
        // bytes, up to the end.
        int32_t start;  // where the frames begin in the ring
    } cases[] = {{"length split after one byte", RING - 1},
                 {"length split after two bytes", RING - 2},
                 {"length split after three bytes", RING - 3},
                 {"length ends at the ring's end", RING - 4},
                 {"body split", RING - 7},
                 {"body ends at the ring's end", RING - 4 - 6},
                 {"frames begin at the ring's start", 0}};
    for (const auto& c : cases) {
        FedReceiver fed;
        fed.Listen();
        // Two frames moving the ring's positions to where the case begins.
        int32_t lead = c.start == 0 ? RING : c.start;
        // The lead is split in two so that neither frame has to fill the whole ring. Each body is
        // four bytes shorter than its share, as the length prefix takes the rest. For a start of 0
        // the two frames add up to the full ring and bring the positions round to its beginning.
        for (int32_t size : {lead / 2, lead - lead / 2}) {
            fed.Feed(Frame(std::string(static_cast<std::size_t>(size - 4), 'l')));
            fed.receiver.Update();
        }
        ASSERT_EQ(fed.bodies.size(), 2u) << c.name;
        // Drops the two lead bodies, so that the comparison below sees just the frames under test.
        fed.bodies.clear();
        fed.Feed(Frame("second") + Frame("") + Frame(std::string(300, 'x')) + Frame("last"));
        fed.receiver.Update();
        EXPECT_EQ(fed.bodies,
                  (std::vector<std::string>{"second", "", std::string(300, 'x'), "last"}))
            << c.name;
        EXPECT_EQ(fed.receiver.QueuedMessages(), 0) << c.name;
    }
}

TEST(LuaByteReceiver, DeliversOnlyCompleteBodies) {
    FedReceiver fed;
    fed.Listen();
    std::string frame = Frame("complete");
    fed.Feed(frame.substr(0, frame.size() - 1));
    fed.receiver.Update();
    EXPECT_TRUE(fed.bodies.empty());
    fed.Feed(frame.substr(frame.size() - 1));
    fed.receiver.Update();
    EXPECT_EQ(fed.bodies, std::vector<std::string>{"complete"});
}

// An Update with no listener must leave the queue alone: "a" and "b" are still there when the
// listener arrives and come out ahead of "c".
TEST(LuaByteReceiver, QueuesUntilAListenerIsAdded) {
    FedReceiver fed;
    fed.Feed(Frame("a") + Frame("b"));
    fed.receiver.Update();
    fed.Listen();
    fed.Feed(Frame("c"));
    fed.receiver.Update();
    EXPECT_EQ(fed.bodies, (std::vector<std::string>{"a", "b", "c"}));
}

// The listener list is read live during a pass. The one added while "1" is being handed out still
// gets "1", after the listener that added it.
TEST(LuaByteReceiver, ListenersRunInOrderAndSeeChangesWithinThePass) {
    LuaByteReceiver receiver;
    std::vector<std::string> calls;
    LuaByteReceiver::Listener late = LuaByteReceiver::Listener::FromCallable(
        [&](const std::string& body) { calls.push_back("late:" + body); });
    receiver.Listen(LuaByteReceiver::Listener::FromCallable([&](const std::string& body) {
        calls.push_back("first:" + body);
        if (body == "1")
            receiver.Listen(late);
    }));
    std::string bytes = Frame("1") + Frame("2");
    receiver.Receive(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int32_t>(bytes.size()));
    receiver.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "late:1", "first:2", "late:2"}));
    calls.clear();
    // Removal works with the copy kept here, so a listener is found by equality and not by the
    // object that was passed to Listen.
    receiver.RemoveOnReceived(late);
    bytes = Frame("3");
    receiver.Receive(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int32_t>(bytes.size()));
    receiver.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:3"}));
}

// A listener that pumps the receiver again hands out the next bodies in queue
// order; the body whose pass it interrupted still reaches the later listeners.
TEST(LuaByteReceiver, AListenerPumpingAgainTakesTheNextBodiesInOrder) {
    FedReceiver fed;
    std::vector<std::string> first;
    fed.receiver.Listen(LuaByteReceiver::Listener::FromCallable([&](const std::string& body) {
        first.push_back(body);
        if (body == "1") {
            fed.Feed(Frame("3") + Frame(std::string(500, '4')));
            fed.receiver.Update();
        }
    }));
    fed.Listen();
    fed.Feed(Frame("1") + Frame("2"));
    fed.receiver.Update();
    EXPECT_EQ(first, (std::vector<std::string>{"1", "2", "3", std::string(500, '4')}));
    // The inner Update gives "2", "3" and the long body to both listeners while "1" is still with
    // the first one. "1" therefore reaches the second listener last.
    EXPECT_EQ(fed.bodies, (std::vector<std::string>{"2", "3", std::string(500, '4'), "1"}));
    EXPECT_EQ(fed.receiver.QueuedMessages(), 0);
    EXPECT_EQ(fed.receiver.QueuedBytes(), 0);
}

TEST(LuaByteReceiver, AListenerThatFailsEndsThePassAndLosesOnlyItsMessage) {
    FedReceiver fed;
    std::vector<std::string> after;
    fed.receiver.Listen(LuaByteReceiver::Listener::FromCallable([](const std::string& body) {
        if (body == "bad")
            throw std::runtime_error("listener failed");
    }));
    fed.receiver.Listen(LuaByteReceiver::Listener::FromCallable(
        [&](const std::string& body) { after.push_back(body); }));
    fed.Feed(Frame("ok") + Frame("bad") + Frame("later"));
    // A body leaves the queue before its listeners run. The exception passes out of Update, "bad"
    // is not offered again and never reaches the second listener, and "later" waits for the next
    // Update.
    EXPECT_THROW(fed.receiver.Update(), std::runtime_error);
    EXPECT_EQ(after, std::vector<std::string>{"ok"});
    fed.receiver.Update();
    EXPECT_EQ(after, (std::vector<std::string>{"ok", "later"}));
}

TEST(LuaByteReceiver, AListenerRemovingItselfLeavesTheRestQueued) {
    FedReceiver fed;
    std::vector<std::string> seen;
    // Declared before it is assigned because the callback refers to it by name in order to remove
    // itself.
    LuaByteReceiver::Listener once;
    once = LuaByteReceiver::Listener::FromCallable([&](const std::string& body) {
        seen.push_back(body);
        fed.receiver.RemoveOnReceived(once);
    });
    fed.receiver.Listen(once);
    fed.Feed(Frame("one") + Frame("two"));
    fed.receiver.Update();
    // With its only listener gone the pass stops, and "two" stays queued for whoever listens next.
    EXPECT_EQ(seen, std::vector<std::string>{"one"});
    fed.Listen();
    fed.receiver.Update();
    EXPECT_EQ(fed.bodies, std::vector<std::string>{"two"});
}

// The length is judged as soon as its four bytes are in: three body bytes follow here, far fewer
// than announced, and Feed throws already. The message must name the refused length in decimal.
TEST(LuaByteReceiver, RefusesLengthsOutsideTheLimitBeforeAllocating) {
    struct Case {
        const char* name;
        int32_t length;
        int32_t max;
    } cases[] = {
        {"largest int", 0x7FFFFFFF, LuaByteReceiver::DEFAULT_MAX_BODY_LENGTH},
        {"negative", -1, LuaByteReceiver::DEFAULT_MAX_BODY_LENGTH},
        {"most negative", static_cast<int32_t>(0x80000000u),
         LuaByteReceiver::DEFAULT_MAX_BODY_LENGTH},
        {"one over a lowered limit", 1025, 1024},
    };
    for (const auto& c : cases) {
        FedReceiver fed;
        fed.receiver.SetMaxBodyLength(c.max);
        try {
            fed.Feed(BigEndian(c.length) + "abc");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const SessionException& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(c.length)), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    FedReceiver goodThenBad;
    goodThenBad.Listen();
    // One Feed carries a good frame and a bad length. "kept" is queued before the throw, so a
    // later Update still delivers it.
    EXPECT_THROW(goodThenBad.Feed(Frame("kept") + BigEndian(-3)), SessionException);
    goodThenBad.receiver.Update();
    EXPECT_EQ(goodThenBad.bodies, std::vector<std::string>{"kept"})
        << "bodies before the bad length are kept";

    FedReceiver atLimit;
    atLimit.Listen();
    // The limit is inclusive: a body of 4 passes with a limit of 4, as 1025 fails above with 1024.
    atLimit.receiver.SetMaxBodyLength(4);
    atLimit.Feed(Frame("1234"));
    atLimit.receiver.Update();
    EXPECT_EQ(atLimit.bodies, std::vector<std::string>{"1234"});
}

TEST(LuaByteReceiver, ANewConnectionForgetsTheHalfReadFrame) {
    FedReceiver fed;
    fed.Listen();
    fed.Feed(BigEndian(10) + "part");
    // Four of ten body bytes have arrived. Without the reset the next six bytes, the new frame's
    // length and "fr", would be taken as the rest of the old body.
    fed.receiver.ResetForConnection();
    fed.Feed(Frame("fresh"));
    fed.receiver.Update();
    EXPECT_EQ(fed.bodies, std::vector<std::string>{"fresh"});
}

// The frame is written to the buffer before the missing connection is reported, so both sends can
// be read back. A null body is accepted with length 0 and gives four zero bytes.
TEST(LuaByteSender, WritesLengthThenBody) {
    LuaByteSender sender;
    EXPECT_THROW(sender.Send(3, "abc"), SessionDisconnectException);
    EXPECT_THROW(sender.Send(0, nullptr), SessionDisconnectException);
    EXPECT_EQ(ReadAll(sender.GetBuffer()), Frame("abc") + std::string(4, '\0'));
}

TEST(LuaByteSender, BodyBufferGrowsToExactlyALongBodyAndIsReused) {
    LuaByteSender sender;
    EXPECT_EQ(sender.BodyByteBufferLength(), 1024);
    std::string body(1500, 'b');
    EXPECT_THROW(sender.Send(1500, body.data()), SessionDisconnectException);
    EXPECT_EQ(sender.BodyByteBufferLength(), 1500);
    EXPECT_THROW(sender.Send(10, body.data()), SessionDisconnectException);
    // The buffer does not shrink for the short body, and only the 10 bytes asked for go out, not
    // the 1500 it can hold.
    EXPECT_EQ(sender.BodyByteBufferLength(), 1500);
    EXPECT_EQ(ReadAll(sender.GetBuffer()), Frame(body) + Frame(body.substr(0, 10)));
}

TEST(LuaByteSender, RefusesABadBody) {
    LuaByteSender sender;
    EXPECT_THROW(sender.Send(-1, "x"), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(sender.Send(2, nullptr), Vorn::ArgumentNullException);
    // Both arguments are checked before anything is written; a length prefix without its body
    // would spoil the framing of all that follows.
    EXPECT_EQ(sender.GetBuffer().Count(), 0);
}

TEST(LuaByteSession, WiresItsSenderAndReceiver) {
    auto session = LuaByteSession::Create();
    EXPECT_EQ(session->GetReceiver(), session->LuaByteReceiver().get());
    EXPECT_EQ(session->GetSender(), nullptr) << "the typed sender is the LuaByteSender property";
    EXPECT_FALSE(session->IsConnected());
    EXPECT_THROW(session->LuaByteSender()->Send(1, "x"), SessionDisconnectException);
}
