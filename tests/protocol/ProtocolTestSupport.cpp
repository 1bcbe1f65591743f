/*
 * Turns the JSON sample file into test cases and builds, encodes and prints the records that the
 * protocol tests compare. A sample's record name leads through the catalog to a new record, which
 * the sample's JSON then fills. The reference pair runs libthrift's own binary protocol over
 * memory, giving the tests an independent encoding to compare with.
 */
#include "ProtocolTestSupport.h"

#include <fstream>
#include <stdexcept>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "protocol/RecordCatalog.h"
#include "protocol/RecordJson.h"

namespace ProtocolTest {

const std::vector<Sample>& Samples() {
    // Parsed on the first call and kept for the process, so callers can hold the reference. If
    // parsing throws, the next call tries again.
    static const std::vector<Sample> samples = [] {
        std::ifstream file(VORN_PROTOCOL_SAMPLES);
        if (!file)
            throw std::runtime_error("missing " VORN_PROTOCOL_SAMPLES);
        std::vector<Sample> result;
        for (const auto& entry : nlohmann::json::parse(file)) {
            std::string record = entry["record"];
            result.push_back({record + "/full", record, entry["full"]});
            result.push_back({record + "/minimal", record, entry["minimal"]});
        }
        return result;
    }();
    return samples;
}

std::unique_ptr<GameNetwork::Message::MessageRecord> MakeRecord(const std::string& name) {
    const auto* info = GameNetwork::Message::RecordCatalog::FindByName(name);
    if (!info)
        throw std::runtime_error("no record " + name);
    return info->Create();
}

std::unique_ptr<GameNetwork::Message::MessageRecord> FromSample(const Sample& sample) {
    auto record = MakeRecord(sample.Record);
    GameNetwork::Message::RecordFromJson(sample.Json, *record);
    return record;
}

std::string EncodeReference(const apache::thrift::TBase& record) {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    record.write(&protocol);
    return buffer->getBufferAsString();
}

void DecodeReference(const std::string& bytes, apache::thrift::TBase& record) {
    // This buffer only observes the caller's bytes without copying them, so they must outlive the
    // read. The const_cast is needed because the constructor takes a mutable pointer.
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
        static_cast<uint32_t>(bytes.size()));
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    record.read(&protocol);
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes: 0x9f gives 9 and
    // 15, printed as "9f".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

}  // namespace ProtocolTest
