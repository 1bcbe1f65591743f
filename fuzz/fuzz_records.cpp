// Decodes arbitrary bytes as a game-protocol record: the first byte picks the
// record type, the rest is the body. Whatever decodes must encode back to bytes
// that both decoders read to the same record, and print without failing; the
// record described at run time from the framework's IDL (IdlRecord) reads it
// to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <thrift/Thrift.h>

#include "protocol/IdlProtocol.h"
#include "protocol/IdlRecord.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordCodec.h"
#include "protocol/RecordJson.h"

using namespace GameNetwork::Message;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    auto records = RecordCatalog::All();
    const RecordInfo& info = records[data[0] % records.size()];
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    auto viaThrift = info.Create();
    try {
        RecordCodec::DecodeWithThrift(body, *viaThrift);
    } catch (const apache::thrift::TException&) {
    }

    auto record = info.Create();
    try {
        RecordCodec::Decode(body, *record);
    } catch (const apache::thrift::TException&) {
        return 0;
    }
    (void)record->ToString();
    const std::string json =
        RecordToJson(*record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    static const auto framework = std::make_shared<const IdlProtocol>(
        IdlProtocol::FrameworkDocument(), std::vector<IdlDocument>{});
    IdlRecord described(framework, info.Name);
    RecordCodec::Decode(body, described);  // must read what the generated record read
    if (described.Value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) != json)
        std::abort();

    std::string encoded;
    try {
        encoded = RecordCodec::Encode(*record);
    } catch (const apache::thrift::TException&) {
        // Only a required record that the body left absent cannot be written.
        return 0;
    }
    if (encoded != RecordCodec::EncodeWithThrift(*record))
        std::abort();
    auto again = info.Create();
    RecordCodec::Decode(encoded, *again);
    auto againViaThrift = info.Create();
    RecordCodec::DecodeWithThrift(encoded, *againViaThrift);
    if (!again->Equals(*record) || !againViaThrift->Equals(*record))
        std::abort();
    return 0;
}
