// Native-record frames (identifier, prefix, header, body as a Thrift record) as
// a server's byte stream, cut in the read sizes the first bytes pick and with a
// small bounded queue. The pieces must give the records (and the failure) that
// one read of the whole stream gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <thrift/TBase.h>

#include "ReceiverFeed.h"
#include "network/thrift/ThriftReceiver.h"
#include "protocol/GameMessageMapping.h"
#include "protocol/MessageRecord.h"

using GameNetwork::Message::MessageRecord;
using Vorn::Framework::Network::Thrift::ThriftReceiver;

namespace {

struct Fed : ReceiverFeed<ThriftReceiver> {
    explicit Fed(int32_t maxBodyLength) {
        receiver.SetMaxBodyLength(maxBodyLength);
        receiver.Listen(ThriftReceiver::Listener::FromCallable(
            [this](const std::shared_ptr<apache::thrift::TBase>& record) {
                auto* message = dynamic_cast<const MessageRecord*>(record.get());
                received.push_back(message ? message->ToString() : "?");
            }));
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
    std::vector<std::size_t> pieces = ReadSizes(input);
    std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

    Fed whole(maxBodyLength);
    whole.Feed(stream.data(), stream.size());

    Fed cut(maxBodyLength);
    cut.receiver.SetMaxQueuedMessages(maxMessages);
    cut.receiver.SetMaxMessagesPerUpdate(budget);
    cut.FeedInPieces(stream, pieces);

    if (!cut.SameAs(whole))
        std::abort();
    return 0;
}
