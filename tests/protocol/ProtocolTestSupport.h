#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <thrift/TBase.h>
#include <nlohmann/json.hpp>

#include "protocol/MessageRecord.h"

// Shared by the protocol tests: the generated sample records and the classes
// that thrift --gen cpp made from the same IDL.
namespace ProtocolTest {

struct Sample {
    std::string Name;  // "<record>/full" or "<record>/minimal"
    std::string Record;
    nlohmann::json Json;
};

// Every record of the IDL twice: every field set (negative and extreme numbers,
// non-ASCII strings, nested records, lists, maps), and only the required ones.
const std::vector<Sample>& Samples();

std::unique_ptr<GameNetwork::Message::MessageRecord> MakeRecord(const std::string& name);
std::unique_ptr<GameNetwork::Message::MessageRecord> FromSample(const Sample& sample);

// libthrift's own encoding through TBinaryProtocol over a TMemoryBuffer.
std::string EncodeReference(const apache::thrift::TBase& record);
void DecodeReference(const std::string& bytes, apache::thrift::TBase& record);

// Wire bytes as text, for failure messages.
std::string Hex(std::string_view bytes);

}  // namespace ProtocolTest

std::unique_ptr<apache::thrift::TBase> MakeReferenceRecord(std::string_view name);
