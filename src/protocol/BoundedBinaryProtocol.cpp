#include "protocol/BoundedBinaryProtocol.h"

#include <algorithm>
#include <string>

namespace GameNetwork::Message {

using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;

BoundedBinaryProtocol::BoundedBinaryProtocol(std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer,
                                             ReaderLimits limits)
    : TBinaryProtocolT(buffer, limits.StringLimit, limits.ContainerLimit, false, true), _buffer(std::move(buffer)) {}

void BoundedBinaryProtocol::CheckCount(uint32_t count, size_t minimumBytesEach, const char* what) {
    size_t remaining = _buffer->available_read();
    if (static_cast<uint64_t>(count) * minimumBytesEach > remaining)
        throw TProtocolException(TProtocolException::SIZE_LIMIT,
                                 std::string(what) + " length " + std::to_string(count) + " exceeds the " +
                                     std::to_string(remaining) + " bytes that remain");
}

uint32_t BoundedBinaryProtocol::readString_virt(std::string& value) {
    int32_t length;
    uint32_t n = readI32(length);
    if (length >= 0 && (string_limit_ == 0 || length <= string_limit_))
        CheckCount(static_cast<uint32_t>(length), 1, "string");
    return n + readStringBody(value, length);
}

uint32_t BoundedBinaryProtocol::readBinary_virt(std::string& value) { return readString_virt(value); }

uint32_t BoundedBinaryProtocol::readListBegin_virt(TType& elementType, uint32_t& size) {
    uint32_t n = readListBegin(elementType, size);
    CheckCount(size, static_cast<size_t>(std::max(1, getMinSerializedSize(elementType))), "list");
    return n;
}

uint32_t BoundedBinaryProtocol::readSetBegin_virt(TType& elementType, uint32_t& size) {
    uint32_t n = readSetBegin(elementType, size);
    CheckCount(size, static_cast<size_t>(std::max(1, getMinSerializedSize(elementType))), "set");
    return n;
}

uint32_t BoundedBinaryProtocol::readMapBegin_virt(TType& keyType, TType& valueType, uint32_t& size) {
    uint32_t n = readMapBegin(keyType, valueType, size);
    CheckCount(size, static_cast<size_t>(std::max(1, getMinSerializedSize(keyType) + getMinSerializedSize(valueType))),
               "map");
    return n;
}

}  // namespace GameNetwork::Message
