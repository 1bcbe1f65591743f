#include "protocol/GameMessageMapping.h"

#include <string_view>

#include "network/thrift/ThriftMapping.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordCodec.h"

namespace GameNetwork::Message {

namespace {

void ReadBody(apache::thrift::TBase& record, const uint8_t* body, std::size_t size) {
    RecordCodec::Decode(std::string_view(reinterpret_cast<const char*>(body), size),
                        dynamic_cast<MessageRecord&>(record));
}

}  // namespace

void InstallThriftMapping() {
    using Vorn::Framework::Network::Thrift::ThriftMapping;
    for (const RecordInfo& info : RecordCatalog::All()) {
        if (info.MessageId == 0)
            continue;
        auto create = info.Create;
        ThriftMapping::Register(
            info.MessageId, info.Type,
            [create]() -> std::shared_ptr<apache::thrift::TBase> {
                return std::shared_ptr<MessageRecord>(create());
            },
            &ReadBody);
    }
}

}  // namespace GameNetwork::Message
