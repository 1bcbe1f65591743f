/*
 * Reads field, string and container headers and holds each announced length against what the
 * memory buffer can still supply. The list, set and map readers check their type bytes, turn them
 * into a smallest size per entry and leave the count to ReadCount; strings are compared with the
 * buffer here and then read by libthrift's readStringBody. A length that fails is thrown as a
 * TProtocolException before the caller receives a size. The base class and _buffer share one
 * TMemoryBuffer, so available_read() follows each read.
 */
#include "protocol/BoundedBinaryProtocol.h"

#include <algorithm>
#include <string>

namespace GameNetwork::Message {

using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;

// The base class is constructed before the members and takes its own reference to buffer, so
// moving the pointer into _buffer afterwards leaves both on the same object.
BoundedBinaryProtocol::BoundedBinaryProtocol(
    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer, ReaderLimits limits)
    : TBinaryProtocolT(buffer, limits.StringLimit, limits.ContainerLimit, false, true),
      _buffer(std::move(buffer)) {}

namespace {

size_t MinimumBytes(BoundedBinaryProtocol& protocol, TType type) {
    // At least 1, because libthrift reports 0 for a struct although its stop byte is on the wire,
    // and a factor of 0 would let every count pass.
    return static_cast<size_t>(std::max(1, protocol.getMinSerializedSize(type)));
}

}  // namespace

uint32_t BoundedBinaryProtocol::ReadCount(uint32_t& size, size_t minimumBytesEach,
                                          const char* what) {
    int32_t count;
    uint32_t n = readI32(count);
    if (count < 0)
        throw TProtocolException(
            TProtocolException::NEGATIVE_SIZE,
            std::string("Negative ") + what + " length " + std::to_string(count));
    if (container_limit_ && count > container_limit_)
        throw TProtocolException(
            TProtocolException::SIZE_LIMIT,
            std::string(what) + " length " + std::to_string(count) + " exceeds the limit");
    size_t remaining = _buffer->available_read();
    // The product is taken in 64 bits so that it cannot wrap. A map of i32 to string needs at
    // least 4 + 4 bytes an entry, so a count of 10 with 79 bytes left is refused.
    if (static_cast<uint64_t>(count) * minimumBytesEach > remaining)
        throw TProtocolException(TProtocolException::SIZE_LIMIT,
                                 std::string(what) + " length " + std::to_string(count) +
                                     " exceeds the " + std::to_string(remaining) +
                                     " bytes that remain");
    size = static_cast<uint32_t>(count);
    return n;
}

uint32_t BoundedBinaryProtocol::readFieldBegin_virt(std::string& name, TType& fieldType,
                                                    int16_t& fieldId) {
    (void)name;
    int8_t type;
    uint32_t n = readByte(type);
    // A stop byte carries no id, so it is 1 byte long where other field headers take 3.
    if (type == apache::thrift::protocol::T_STOP) {
        fieldType = apache::thrift::protocol::T_STOP;
        fieldId = 0;
        return n;
    }
    fieldType = CheckedWireType(type);
    return n + readI16(fieldId);
}

uint32_t BoundedBinaryProtocol::readString_virt(std::string& value) {
    int32_t length;
    uint32_t n = readI32(length);
    // A negative or over-limit length passes by this test and is refused inside readStringBody.
    if (length >= 0 && (string_limit_ == 0 || length <= string_limit_) &&
        static_cast<uint32_t>(length) > _buffer->available_read())
        throw TProtocolException(TProtocolException::SIZE_LIMIT,
                                 "string length " + std::to_string(length) + " exceeds the " +
                                     std::to_string(_buffer->available_read()) +
                                     " bytes that remain");
    return n + readStringBody(value, length);
}

uint32_t BoundedBinaryProtocol::readBinary_virt(std::string& value) {
    return readString_virt(value);
}

uint32_t BoundedBinaryProtocol::readListBegin_virt(TType& elementType, uint32_t& size) {
    int8_t type;
    uint32_t n = readByte(type);
    elementType = CheckedWireType(type);
    return n + ReadCount(size, MinimumBytes(*this, elementType), "list");
}

uint32_t BoundedBinaryProtocol::readSetBegin_virt(TType& elementType, uint32_t& size) {
    int8_t type;
    uint32_t n = readByte(type);
    elementType = CheckedWireType(type);
    return n + ReadCount(size, MinimumBytes(*this, elementType), "set");
}

uint32_t BoundedBinaryProtocol::readMapBegin_virt(TType& keyType, TType& valueType,
                                                  uint32_t& size) {
    int8_t key;
    int8_t value;
    uint32_t n = readByte(key) + readByte(value);
    keyType = CheckedWireType(key);
    valueType = CheckedWireType(value);
    return n +
           ReadCount(size, MinimumBytes(*this, keyType) + MinimumBytes(*this, valueType), "map");
}

}  // namespace GameNetwork::Message
