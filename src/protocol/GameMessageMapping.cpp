/*
 * Fills ThriftMapping with a factory and one shared body reader for each record that has an
 * identifier: the framework's from RecordCatalog and, in the overload with a protocol, the game's
 * own structs after them. Generated classes are registered with their C++ type. IdlRecords share a
 * single type, so their identifier is read from the value instead.
 */
#include "protocol/GameMessageMapping.h"

#include <string_view>

#include "network/thrift/ThriftMapping.h"
#include "protocol/IdlRecord.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordCodec.h"

namespace GameNetwork::Message {

namespace {

void ReadBody(apache::thrift::TBase& record, const uint8_t* body, std::size_t size) {
    // Casting to a reference throws std::bad_cast for a record that is not a MessageRecord, so
    // Decode is not reached with one.
    RecordCodec::Decode(std::string_view(reinterpret_cast<const char*>(body), size),
                        dynamic_cast<MessageRecord&>(record));
}

int32_t IdlRecordId(const apache::thrift::TBase& record) {
    // The unchecked cast holds because this reader is registered for typeid(IdlRecord) alone.
    return static_cast<const IdlRecord&>(record).Description().messageId;
}

}  // namespace

void InstallThriftMapping(std::shared_ptr<const IdlProtocol> protocol) {
    using Vorn::Framework::Network::Thrift::ThriftMapping;
    InstallThriftMapping();
    ThriftMapping::RegisterIdReader(typeid(IdlRecord), &IdlRecordId);
    // The protocol has checked that no game identifier is one of the framework's.
    for (const IdlDocument& game : protocol->Games()) {
        for (const IdlStruct& s : game.structs) {
            if (s.messageId == 0)
                continue;
            // Copied because the factory outlives this loop; it holds the protocol as well, which
            // keeps the descriptions alive.
            std::string name = s.name;
            ThriftMapping::Register(
                s.messageId,
                [protocol, name]() -> std::shared_ptr<apache::thrift::TBase> {
                    return std::make_shared<IdlRecord>(protocol, name);
                },
                &ReadBody);
        }
    }
}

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
