// Script frames as a server's byte stream: the first bytes pick the read sizes
// the stream arrives in and the queue limits, the rest is the stream. Cut in
// pieces, with the queue filling and emptying on the way, it must give exactly
// the bodies (and the same failure) that one read of the whole stream gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/script/LuaByteReceiver.h"

using Vorn::Framework::Network::Lua::LuaByteReceiver;

namespace {

struct Outcome {
    std::vector<std::string> bodies;
    std::string failure;
};

struct Fed {
    LuaByteReceiver receiver;
    Outcome outcome;

    explicit Fed(int32_t maxBodyLength) {
        receiver.SetMaxBodyLength(maxBodyLength);
        receiver.Listen(LuaByteReceiver::Listener::FromCallable(
            [this](const std::string& body) { outcome.bodies.push_back(body); }));
    }
    // What the pump and the receive loop do between two reads; after a failure
    // the loop has ended and only the pump runs.
    void Drain(bool loopRuns) {
        for (int i = 0; i < 100000 && receiver.QueuedMessages() > 0; ++i) {
            receiver.Update();
            if (loopRuns)
                receiver.WaitForRoom(std::chrono::milliseconds(0));
        }
    }
    bool Feed(const uint8_t* bytes, std::size_t count) {
        try {
            receiver.Receive(bytes, static_cast<int32_t>(count));
            Drain(true);
            return true;
        } catch (const std::exception& e) {
            outcome.failure = e.what();
            Drain(false);
            return false;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t maxBodyLength = input.ConsumeIntegralInRange<int32_t>(0, 1 << 16);
    const int32_t maxMessages = input.ConsumeIntegralInRange<int32_t>(1, 8);
    const int64_t maxBytes = input.ConsumeIntegralInRange<int64_t>(1, 1 << 12);
    const int32_t budget = input.ConsumeIntegralInRange<int32_t>(1, 4);
    std::vector<std::size_t> pieces;
    for (int i = 0; i < 16; ++i)
        pieces.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 64));
    std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

    Fed whole(maxBodyLength);
    whole.Feed(stream.data(), stream.size());

    Fed cut(maxBodyLength);
    cut.receiver.SetMaxQueuedMessages(maxMessages);
    cut.receiver.SetMaxQueuedBytes(maxBytes);
    cut.receiver.SetMaxMessagesPerUpdate(budget);
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        std::size_t count = std::min(pieces[i % pieces.size()], stream.size() - at);
        if (!cut.Feed(stream.data() + at, count))
            break;
        at += count;
    }

    if (cut.outcome.bodies != whole.outcome.bodies || cut.outcome.failure != whole.outcome.failure)
        std::abort();
    if (cut.receiver.QueuedBytes() != 0 || cut.receiver.QueuedMessages() != 0)
        std::abort();
    return 0;
}
