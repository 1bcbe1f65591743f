// Native-record frames (identifier, prefix, header, body as a Thrift record) as
// a server's byte stream, cut in the read sizes the first bytes pick and with a
// small bounded queue. The pieces must give the records (and the failure) that
// one read of the whole stream gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <thrift/TBase.h>

#include "network/thrift/ThriftReceiver.h"
#include "protocol/GameMessageMapping.h"
#include "protocol/MessageRecord.h"

using GameNetwork::Message::MessageRecord;
using Vorn::Framework::Network::Thrift::ThriftReceiver;

namespace {

struct Outcome {
    std::vector<std::string> records;
    std::string failure;
};

struct Fed {
    ThriftReceiver receiver;
    Outcome outcome;

    explicit Fed(int32_t maxBodyLength) {
        receiver.SetMaxBodyLength(maxBodyLength);
        receiver.Listen(ThriftReceiver::Listener::FromCallable(
            [this](const std::shared_ptr<apache::thrift::TBase>& record) {
                auto* message = dynamic_cast<const MessageRecord*>(record.get());
                outcome.records.push_back(message ? message->ToString() : "?");
            }));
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
    static const bool installed = [] {
        GameNetwork::Message::InstallThriftMapping();
        return true;
    }();
    (void)installed;
    FuzzedDataProvider input(data, size);
    const int32_t maxBodyLength = input.ConsumeIntegralInRange<int32_t>(0, 1 << 16);
    const int32_t maxMessages = input.ConsumeIntegralInRange<int32_t>(1, 8);
    const int32_t budget = input.ConsumeIntegralInRange<int32_t>(1, 4);
    std::vector<std::size_t> pieces;
    for (int i = 0; i < 16; ++i)
        pieces.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 64));
    std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

    Fed whole(maxBodyLength);
    whole.Feed(stream.data(), stream.size());

    Fed cut(maxBodyLength);
    cut.receiver.SetMaxQueuedMessages(maxMessages);
    cut.receiver.SetMaxMessagesPerUpdate(budget);
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        std::size_t count = std::min(pieces[i % pieces.size()], stream.size() - at);
        if (!cut.Feed(stream.data() + at, count))
            break;
        at += count;
    }

    if (cut.outcome.records != whole.outcome.records || cut.outcome.failure != whole.outcome.failure)
        std::abort();
    return 0;
}
