/*
 * Routes each request to one of two kinds of record: generated classes from RecordCatalog or
 * IdlRecord values described by _protocol. Lookups by name or identifier ask the catalog first and
 * then the protocol, if there is one; calls that take a record tell the kinds apart with a
 * dynamic_cast to IdlRecord. An IdlRecord hands over and takes its JSON value directly, while the
 * others go through RecordToJson and RecordFromJson.
 */
#include "protocol/GameRecords.h"

#include "protocol/IdlProtocol.h"
#include "protocol/IdlRecord.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordJson.h"

namespace GameNetwork::Message {

GameRecords::GameRecords(std::shared_ptr<const IdlProtocol> protocol)
    : _protocol(std::move(protocol)) {}

std::unique_ptr<MessageRecord> GameRecords::Create(const std::string& name) const {
    if (const RecordInfo* info = RecordCatalog::FindByName(name))
        return info->Create();
    // Any other struct is one of the game's own files.
    if (_protocol && _protocol->FindStruct(name))
        return std::make_unique<IdlRecord>(_protocol, name);
    return nullptr;
}

std::unique_ptr<MessageRecord> GameRecords::CreateById(int32_t messageId) const {
    if (const RecordInfo* info = RecordCatalog::FindById(messageId))
        return info->Create();
    // FindGameMessage knows the game's files alone; without a protocol the catalog's answer is
    // final.
    if (const IdlStruct* s = _protocol ? _protocol->FindGameMessage(messageId) : nullptr)
        return std::make_unique<IdlRecord>(_protocol, s->name);
    return nullptr;
}

int32_t GameRecords::MessageIdOf(const std::string& name) const {
    if (const RecordInfo* info = RecordCatalog::FindByName(name))
        return info->MessageId;
    const IdlStruct* s = _protocol ? _protocol->FindStruct(name) : nullptr;
    // A struct without an identifier holds 0 too, so the result does not tell it from an unknown
    // name.
    return s ? s->messageId : 0;
}

int32_t GameRecords::MessageIdOf(const MessageRecord& record) const {
    if (const auto* described = dynamic_cast<const IdlRecord*>(&record))
        return described->Description().messageId;
    return RecordCatalog::InfoOf(record).MessageId;
}

nlohmann::json GameRecords::ToJson(const MessageRecord& record) {
    if (const auto* described = dynamic_cast<const IdlRecord*>(&record))
        return described->Value();
    return RecordToJson(record);
}

void GameRecords::FromJson(const nlohmann::json& json, MessageRecord& record) {
    if (auto* described = dynamic_cast<IdlRecord*>(&record))
        described->SetValue(json);
    else
        RecordFromJson(json, record);
}

}  // namespace GameNetwork::Message
