#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/BinaryReader.h"
#include "protocol/MessageRecord.h"

// A record body as bytes of the Apache Thrift binary protocol. Decoding treats
// the bytes as hostile (see BinaryReader); failures are libthrift's
// TProtocolException. Any thread, one record at a time.
namespace GameNetwork::Message {

class RecordCodec {
public:
    static std::string Encode(const MessageRecord& record);
    // Reads one record from the start of `bytes`; bytes after it are ignored.
    static void Decode(std::string_view bytes, MessageRecord& record, ReaderLimits limits = {});

    // The same through libthrift's TBinaryProtocol over a TMemoryBuffer (with
    // BoundedBinaryProtocol for decoding).
    static std::string EncodeWithThrift(const MessageRecord& record);
    static void DecodeWithThrift(std::string_view bytes, MessageRecord& record,
                                 ReaderLimits limits = {});
};

}  // namespace GameNetwork::Message
