#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include <thrift/TBase.h>

// Pairs record types with the message identifiers of the native-record frame.
// The network layer knows no record: the protocol layer registers every pair at
// start (GameNetwork::Message::InstallThriftMapping). Register on the main
// thread before sessions run; lookups from any thread.
namespace Vorn::Framework::Network::Thrift {

class ThriftMapping {
public:
    using Factory = std::function<std::shared_ptr<apache::thrift::TBase>()>;
    // Fills `record` from one body; failures are libthrift's TException kinds.
    using BodyReader = void (*)(apache::thrift::TBase& record, const uint8_t* body,
                                std::size_t size);

    // Adds (or replaces) the pair of `type` and `id`. Without a reader, bodies are
    // read through TBinaryProtocol over a TMemoryBuffer with the receivers'
    // string and container limits.
    static void Register(int32_t id, const std::type_info& type, Factory factory,
                         BodyReader reader = nullptr);
    // For a record type whose instances carry different identifiers (records
    // described at run time, not one class each): `idOf` gives an instance's,
    // 0 for one that has none. The identifiers' factories are registered with
    // the overload below.
    using IdReader = int32_t (*)(const apache::thrift::TBase& record);
    static void RegisterIdReader(const std::type_info& type, IdReader idOf);
    static void Register(int32_t id, Factory factory, BodyReader reader);

    // The identifier of the record's type. Unregistered types raise
    // ArgumentException.
    static int32_t GetMsgID(const apache::thrift::TBase& msg);
    // A new, empty record of the type that carries id; nullptr for an identifier
    // no record type carries.
    static std::shared_ptr<apache::thrift::TBase> MsgFactory(int32_t id);
    // A record of the type that carries id, read from one body; nullptr for an
    // unknown identifier.
    static std::shared_ptr<apache::thrift::TBase> Decode(int32_t id, const uint8_t* body,
                                                         std::size_t size);
};

}  // namespace Vorn::Framework::Network::Thrift
