#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "protocol/MessageRecord.h"

// Every record type of the game protocol with its message identifier, generated
// from protocol/game.thrift. Read-only after start; any thread.
namespace GameNetwork::Message {

struct RecordInfo {
    const char* Name;
    // The identifier of the native-record frame; 0 for records that travel only
    // inside others or have no identifier of their own.
    int32_t MessageId;
    std::unique_ptr<MessageRecord> (*Create)();
    const std::type_info& Type;
};

class RecordCatalog {
public:
    // In the order of the IDL.
    static std::span<const RecordInfo> All();
    static const RecordInfo* FindByName(std::string_view name);
    // The record type carrying `messageId`; nullptr for identifiers that name
    // no record (the range markers) or are unknown.
    static const RecordInfo* FindById(int32_t messageId);
    // The entry of the record's dynamic type.
    static const RecordInfo& InfoOf(const MessageRecord& record);
};

}  // namespace GameNetwork::Message
