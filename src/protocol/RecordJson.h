#pragma once

#include <nlohmann/json.hpp>

#include "protocol/MessageRecord.h"

// A record as a JSON object keyed by the IDL's field names, for tools and tests.
// Unset optional fields are left out; enumerations are written by value name
// and read by name or number; map keys are the keys' text. Any thread.
namespace GameNetwork::Message {

nlohmann::json RecordToJson(const MessageRecord& record);
// Fills `record` from `json`. Unknown fields, values of the wrong kind or range,
// and missing required fields raise Vorn::FormatException naming the field.
void RecordFromJson(const nlohmann::json& json, MessageRecord& record);

}  // namespace GameNetwork::Message
