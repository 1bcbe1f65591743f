#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/IdlProtocol.h"
#include "protocol/MessageRecord.h"

// A record of a game's own .thrift file, which has no generated C++ class: its
// description comes from the IdlProtocol at run time and its value is a JSON
// object keyed by the field names, in the form RecordToJson gives for the
// framework's records (enumerations by value name, map keys as text). Reads
// and writes the same bytes a generated record would, with the same bounds.
// A value owned by one thread at a time.
namespace GameNetwork::Message {

class IdlRecord final : public MessageRecord {
public:
    // A record of struct `name` of `protocol` with its fields' defaults set;
    // ArgumentException for a name the protocol has no struct of.
    IdlRecord(std::shared_ptr<const IdlProtocol> protocol, const std::string& name);

    const IdlStruct& Description() const { return *_description; }
    const nlohmann::json& Value() const { return _value; }
    // Replaces the value; unknown fields, values of the wrong kind or range and
    // missing required fields raise Vorn::FormatException naming the field.
    void SetValue(const nlohmann::json& value);

    uint32_t Read(apache::thrift::protocol::TProtocol* iprot) override;
    uint32_t Write(apache::thrift::protocol::TProtocol* oprot) const override;
    uint32_t Read(BinaryReader& in) override;
    uint32_t Write(BinaryWriter& out) const override;
    std::string ToString() const override;
    const char* RecordName() const override { return _description->name.c_str(); }
    bool Equals(const MessageRecord& other) const override;

private:
    std::shared_ptr<const IdlProtocol> _protocol;
    const IdlStruct* _description;
    nlohmann::json _value;
};

}  // namespace GameNetwork::Message
