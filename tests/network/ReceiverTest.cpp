/*
 * Tests the queue and the listener calls of the receiver template for messages of two and three
 * values. The small subclasses cut fixed-size messages from the receive buffer in OnReceive and
 * enqueue them; Update later hands them to the listeners. Listeners and DoDispach write into one
 * shared trace, so a test compares a single list to check order, count and content. The tests
 * clear that trace before they use it, since it outlives them.
 */
#include "network/Receiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestServer.h"

using NetworkTest::BigEndian;
using Vorn::Framework::Network::Receiver;

namespace {

std::vector<std::string> trace;

// Messages of two values: each is two big-endian int32s. DoDispach is traced.
class PairReceiver : public Receiver<int32_t, int32_t> {
protected:
    void OnReceive() override {
        // A remainder shorter than 8 bytes stays in the buffer for the next read: 12 bytes give
        // one message and leave 4 behind.
        while (_receiveBuffer.Count() >= 8) {
            // Two statements, because C++ does not fix the order in which call arguments are
            // evaluated: as Enqueue(ReadInt(), ReadInt()) the pair could arrive swapped.
            int32_t a = _receiveBuffer.ReadInt();
            int32_t b = _receiveBuffer.ReadInt();
            Enqueue(a, b);
        }
    }
    void DoDispach(const int32_t& p0, const int32_t& p1) override {
        trace.push_back("dispatch " + std::to_string(p0) + "," + std::to_string(p1));
    }
};

// Messages of three values: three big-endian int32s.
class TripleReceiver : public Receiver<int32_t, int32_t, int32_t> {
protected:
    // DoDispach is not overridden in this class, so the trace of a triple holds listener calls
    // alone.
    void OnReceive() override {
        while (_receiveBuffer.Count() >= 12) {
            int32_t a = _receiveBuffer.ReadInt();
            int32_t b = _receiveBuffer.ReadInt();
            int32_t c = _receiveBuffer.ReadInt();
            Enqueue(a, b, c);
        }
    }
};

template <class R>
void Feed(R& receiver, const std::vector<int32_t>& values) {
    std::string bytes;
    for (int32_t value : values)
        bytes += BigEndian(value);
    receiver.Receive(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int32_t>(bytes.size()));
}

using PairListener = PairReceiver::Listener;
using TripleListener = TripleReceiver::Listener;

PairListener TracePair(const std::string& name, bool fail = false) {
    // Name and flag are captured by value, since the listener outlives this call. The trace entry
    // comes before the throw, so a failing call is still on record.
    return PairListener::FromCallable([name, fail](const int32_t& a, const int32_t& b) {
        trace.push_back(name + " " + std::to_string(a) + "," + std::to_string(b));
        if (fail)
            throw std::runtime_error(name + " failed");
    });
}

TripleListener TraceTriple(const std::string& name, bool fail = false) {
    return TripleListener::FromCallable(
        [name, fail](const int32_t& a, const int32_t& b, const int32_t& c) {
            trace.push_back(name + " " + std::to_string(a) + "," + std::to_string(b) + "," +
                            std::to_string(c));
            if (fail)
                throw std::runtime_error(name + " failed");
        });
}

}  // namespace

// Both values of a message arrive together; DoDispach follows every listener
// call with the same two values.
TEST(Receiver, TwoValuesReachListenersInOrderEachFollowedByDoDispach) {
    struct Case {
        const char* name;
        int listeners;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one listener", 1, {"first 1,2", "dispatch 1,2", "first 3,4", "dispatch 3,4"}},
        {"two listeners",
         2,
         {"first 1,2", "dispatch 1,2", "second 1,2", "dispatch 1,2", "first 3,4", "dispatch 3,4",
          "second 3,4", "dispatch 3,4"}},
    };
    for (const auto& c : cases) {
        trace.clear();
        PairReceiver receiver;
        receiver.AddOnReceived(TracePair("first"));
        if (c.listeners == 2)
            receiver.AddOnReceived(TracePair("second"));
        Feed(receiver, {1, 2, 3});
        Feed(receiver, {4});  // the second message completes across two reads
        receiver.Update();
        EXPECT_EQ(trace, c.expected) << c.name;
        trace.clear();
        receiver.Update();
        EXPECT_TRUE(trace.empty()) << c.name << ": delivered once";
    }
}

TEST(Receiver, TwoValuesWaitForAListenerAndAFailureEndsThePass) {
    trace.clear();
    PairReceiver receiver;
    Feed(receiver, {1, 2, 3, 4, 5, 6});
    receiver.Update();
    EXPECT_TRUE(trace.empty()) << "queued while nobody listens";
    // Kept in a variable because the same listener is needed again to remove it.
    auto failing = TracePair("failing", true);
    receiver.AddOnReceived(failing);
    receiver.AddOnReceived(TracePair("after"));
    // The failing listener comes first, so the exception keeps the other one from hearing 1,2 at
    // all. That message has already left the queue, which is why the next pump starts at 3,4.
    EXPECT_THROW(receiver.Update(), std::runtime_error);
    EXPECT_EQ(trace, (std::vector<std::string>{"failing 1,2"})) << "no dispatch, no later listener";
    trace.clear();
    receiver.RemoveOnReceived(failing);
    receiver.Update();
    EXPECT_EQ(trace,
              (std::vector<std::string>{"after 3,4", "dispatch 3,4", "after 5,6", "dispatch 5,6"}))
        << "the failed message is gone, the later ones waited";
}

TEST(Receiver, ThreeValuesArriveTogetherInOrder) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> reads;
        bool failFirst;
        // What the first and the second call of Update deliver. The second list is filled just
        // where a failure cut the first pump short and left 4,5,6 queued.
        std::vector<std::string> firstPump;
        std::vector<std::string> secondPump;
    };
    const Case cases[] = {
        {"whole messages",
         {{1, 2, 3, 4, 5, 6}},
         false,
         {"a 1,2,3", "b 1,2,3", "a 4,5,6", "b 4,5,6"},
         {}},
        {"split across reads",
         {{1}, {2, 3, 4, 5}, {6}},
         false,
         {"a 1,2,3", "b 1,2,3", "a 4,5,6", "b 4,5,6"},
         {}},
        {"a failing listener", {{1, 2, 3, 4, 5, 6}}, true, {"a 1,2,3"}, {"a 4,5,6"}},
    };
    for (const auto& c : cases) {
        trace.clear();
        TripleReceiver receiver;
        receiver.AddOnReceived(TraceTriple("a", c.failFirst));
        if (!c.failFirst)
            receiver.AddOnReceived(TraceTriple("b"));
        // In the split row the reads bring 4, 16 and 4 bytes: the second completes one message
        // with 8 bytes over, and the third completes the other.
        for (const auto& read : c.reads)
            Feed(receiver, read);
        if (c.failFirst) {
            EXPECT_THROW(receiver.Update(), std::runtime_error) << c.name;
        } else {
            receiver.Update();
        }
        EXPECT_EQ(trace, c.firstPump) << c.name;
        trace.clear();
        if (c.failFirst) {
            // The listener is still registered and fails again, so the second message is used up
            // by the second exception.
            EXPECT_THROW(receiver.Update(), std::runtime_error) << c.name;
        } else {
            receiver.Update();
        }
        EXPECT_EQ(trace, c.secondPump) << c.name;
    }
}
