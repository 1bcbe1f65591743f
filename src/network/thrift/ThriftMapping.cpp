/*
 * Keeps one set of tables that tie record types to message identifiers, behind a reader-writer
 * lock. Sending goes from a record to its identifier through GetMsgID. Receiving goes from an
 * identifier to a filled record through Decode, which creates the record with the registered
 * factory and fills it with the registered reader. Pairs must be registered before the lookups
 * that need them.
 */
#include "network/thrift/ThriftMapping.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "base/Exceptions.h"

namespace Vorn::Framework::Network::Thrift {

namespace {

struct Entry {
    ThriftMapping::Factory Factory;
    ThriftMapping::BodyReader Reader;
};

struct Tables {
    std::shared_mutex Lock;  // guards the three maps
    std::unordered_map<std::type_index, int32_t> _DictionaryType2ID;
    std::unordered_map<std::type_index, ThriftMapping::IdReader> IdReaders;
    std::unordered_map<int32_t, Entry> ById;
};

// A function-local static is built on first use, so a registration that runs during static
// initialization still finds constructed maps.
Tables& TheTables() {
    static Tables tables;
    return tables;
}

constexpr int32_t STRING_LIMIT = 4 * 1024 * 1024;
constexpr int32_t CONTAINER_LIMIT = 1024 * 1024;

void ReadWithThrift(apache::thrift::TBase& record, const uint8_t* body, std::size_t size) {
    // OBSERVE reads the caller's bytes in place without copying or owning them, so body must
    // outlive the read. The const_cast only satisfies the constructor; the protocol just reads.
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        const_cast<uint8_t*>(body), static_cast<uint32_t>(size),
        apache::thrift::transport::TMemoryBuffer::OBSERVE);
    apache::thrift::protocol::TBinaryProtocol protocol(buffer, STRING_LIMIT, CONTAINER_LIMIT, false,
                                                       true);
    record.read(&protocol);
}

}  // namespace

void ThriftMapping::Register(int32_t id, const std::type_info& type, Factory factory,
                             BodyReader reader) {
    if (factory == nullptr)
        throw ArgumentNullException("factory");
    Tables& tables = TheTables();
    std::unique_lock lock(tables.Lock);
    // A type registered first as 7 and then as 9 gets 9 from GetMsgID, while 7 keeps its entry and
    // still decodes.
    tables._DictionaryType2ID[std::type_index(type)] = id;
    tables.ById[id] = Entry{factory, reader ? reader : &ReadWithThrift};
}

void ThriftMapping::RegisterIdReader(const std::type_info& type, IdReader idOf) {
    if (idOf == nullptr)
        throw ArgumentNullException("idOf");
    Tables& tables = TheTables();
    std::unique_lock lock(tables.Lock);
    tables.IdReaders[std::type_index(type)] = idOf;
}

void ThriftMapping::Register(int32_t id, Factory factory, BodyReader reader) {
    if (factory == nullptr)
        throw ArgumentNullException("factory");
    Tables& tables = TheTables();
    std::unique_lock lock(tables.Lock);
    // Only the identifier side is filled. One type serves several identifiers here, so GetMsgID
    // has to ask the type's IdReader.
    tables.ById[id] = Entry{factory, reader ? reader : &ReadWithThrift};
}

int32_t ThriftMapping::GetMsgID(const apache::thrift::TBase& msg) {
    Tables& tables = TheTables();
    std::shared_lock lock(tables.Lock);
    // typeid of the reference gives the dynamic type, so the exact class must be registered; an
    // entry for its base does not match.
    auto found = tables._DictionaryType2ID.find(std::type_index(typeid(msg)));
    if (found != tables._DictionaryType2ID.end())
        return found->second;
    if (auto reader = tables.IdReaders.find(std::type_index(typeid(msg)));
        reader != tables.IdReaders.end()) {
        // An identifier of 0 counts as none and falls through to the exception.
        if (int32_t id = reader->second(msg))
            return id;
    }
    throw ArgumentException(
        std::string("No message identifier for record type ") + typeid(msg).name(), "msg");
}

std::shared_ptr<apache::thrift::TBase> ThriftMapping::MsgFactory(int32_t id) {
    Tables& tables = TheTables();
    std::shared_lock lock(tables.Lock);
    auto found = tables.ById.find(id);
    return found == tables.ById.end() ? nullptr : found->second.Factory();
}

std::shared_ptr<apache::thrift::TBase> ThriftMapping::Decode(int32_t id, const uint8_t* body,
                                                             std::size_t size) {
    // Readers do not exclude each other; the pairs change only at start.
    Tables& tables = TheTables();
    std::shared_lock lock(tables.Lock);
    auto found = tables.ById.find(id);
    if (found == tables.ById.end())
        return nullptr;
    // Factory and reader run under the shared lock, so neither may call Register, which would wait
    // for this very lock. If the reader throws, the half-read record is dropped with the
    // exception.
    std::shared_ptr<apache::thrift::TBase> record = found->second.Factory();
    found->second.Reader(*record, body, size);
    return record;
}

}  // namespace Vorn::Framework::Network::Thrift
