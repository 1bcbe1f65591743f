// Script frames as a server's byte stream: the first bytes pick the read sizes
// the stream arrives in and the queue limits, the rest is the stream. Cut in
// pieces, with the queue filling and emptying on the way, it must give exactly
// the bodies (and the same failure) that one read of the whole stream gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReceiverFeed.h"
#include "network/script/LuaByteReceiver.h"

using Vorn::Framework::Network::Lua::LuaByteReceiver;

namespace {

struct Fed : ReceiverFeed<LuaByteReceiver> {
    explicit Fed(int32_t maxBodyLength) {
        receiver.SetMaxBodyLength(maxBodyLength);
        receiver.Listen(LuaByteReceiver::Listener::FromCallable(
            [this](const std::string& body) { received.push_back(body); }));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t maxBodyLength = input.ConsumeIntegralInRange<int32_t>(0, 1 << 16);
    const int32_t maxMessages = input.ConsumeIntegralInRange<int32_t>(1, 8);
    const int64_t maxBytes = input.ConsumeIntegralInRange<int64_t>(1, 1 << 12);
    const int32_t budget = input.ConsumeIntegralInRange<int32_t>(1, 4);
    std::vector<std::size_t> pieces = ReadSizes(input);
    std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

    Fed whole(maxBodyLength);
    whole.Feed(stream.data(), stream.size());

    Fed cut(maxBodyLength);
    cut.receiver.SetMaxQueuedMessages(maxMessages);
    cut.receiver.SetMaxQueuedBytes(maxBytes);
    cut.receiver.SetMaxMessagesPerUpdate(budget);
    cut.FeedInPieces(stream, pieces);

    if (!cut.SameAs(whole))
        std::abort();
    if (cut.receiver.QueuedBytes() != 0 || cut.receiver.QueuedMessages() != 0)
        std::abort();
    return 0;
}
