/*
 * Turns records into bytes and back by two routes: a direct one over BinaryWriter and
 * BinaryReader, and one through libthrift's protocol classes over a memory buffer. Each call
 * builds its own reader, writer or protocol, so nothing carries over between calls.
 */
#include "protocol/RecordCodec.h"

#include <memory>

#include <thrift/TConfiguration.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "protocol/BinaryWriter.h"
#include "protocol/BoundedBinaryProtocol.h"

namespace GameNetwork::Message {

using apache::thrift::transport::TMemoryBuffer;

std::string RecordCodec::Encode(const MessageRecord& record) {
    BinaryWriter writer;
    record.Write(writer);
    return writer.TakeBytes();
}

void RecordCodec::Decode(std::string_view bytes, MessageRecord& record, ReaderLimits limits) {
    BinaryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits);
    record.Read(reader);
}

std::string RecordCodec::EncodeWithThrift(const MessageRecord& record) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    // Passing a pointer picks the TProtocol overload of Write; the direct route passes a
    // BinaryWriter by reference.
    record.Write(&protocol);
    return buffer->getBufferAsString();
}

void RecordCodec::DecodeWithThrift(std::string_view bytes, MessageRecord& record,
                                   ReaderLimits limits) {
    // OBSERVE reads the caller's bytes in place; the buffer never writes to them.
    auto configuration = std::make_shared<apache::thrift::TConfiguration>();
    // Set before the protocol is built, because a libthrift protocol takes its recursion limit
    // from the transport's configuration when it is constructed.
    configuration->setRecursionLimit(limits.DepthLimit);
    auto buffer = std::make_shared<TMemoryBuffer>(
        reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
        static_cast<uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE, configuration);
    BoundedBinaryProtocol protocol(buffer, limits);
    record.Read(&protocol);
}

}  // namespace GameNetwork::Message
