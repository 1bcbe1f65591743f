#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/MessageRecord.h"

// The records a game speaks, made by name or message identifier where they come
// from outside (vorn proto, the development server): the framework's generated
// classes and, when the game brings its own .thrift files, their IdlRecords.
// Read-only; any thread.
namespace GameNetwork::Message {

class IdlProtocol;

class GameRecords {
public:
    // The framework's records alone.
    GameRecords() = default;
    // The framework's records and, with a protocol, the game's.
    explicit GameRecords(std::shared_ptr<const IdlProtocol> protocol);

    const std::shared_ptr<const IdlProtocol>& Protocol() const { return _protocol; }

    // A new record; nullptr for a name or identifier no record has.
    std::unique_ptr<MessageRecord> Create(const std::string& name) const;
    std::unique_ptr<MessageRecord> CreateById(int32_t messageId) const;
    // The message identifier of record `name`; 0 for none (or no such record).
    int32_t MessageIdOf(const std::string& name) const;
    int32_t MessageIdOf(const MessageRecord& record) const;

    // A record as JSON keyed by its field names, and back (see RecordJson.h);
    // the same for both kinds of record.
    static nlohmann::json ToJson(const MessageRecord& record);
    static void FromJson(const nlohmann::json& json, MessageRecord& record);

private:
    std::shared_ptr<const IdlProtocol> _protocol;
};

}  // namespace GameNetwork::Message
