#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include <thrift/protocol/TProtocol.h>
#include <thrift/protocol/TProtocolException.h>

// Reads the Apache Thrift binary protocol straight from a byte range, with the
// method names of TProtocol so that the generated records read from either.
// The bytes come from the server and are not trusted: every length is checked
// against its limit and against the bytes that remain before anything is
// allocated, and nesting is bounded. Failures are TProtocolExceptions.
// One thread at a time; the range must outlive the reader.
namespace GameNetwork::Message {

// The wire type that a type byte of the binary protocol names. A byte that names
// no type the protocol carries fails with INVALID_DATA before it is ever held
// as a TType.
[[noreturn]] void ThrowUnknownWireType(int8_t raw);
inline apache::thrift::protocol::TType CheckedWireType(int8_t raw) {
    using namespace apache::thrift::protocol;
    switch (raw) {
        case T_BOOL:
        case T_BYTE:
        case T_DOUBLE:
        case T_I16:
        case T_I32:
        case T_I64:
        case T_STRING:
        case T_STRUCT:
        case T_MAP:
        case T_SET:
        case T_LIST:
            return static_cast<TType>(raw);
        default:
            ThrowUnknownWireType(raw);
    }
}

struct ReaderLimits {
    // A protocol string may not claim more than this many bytes.
    int32_t StringLimit = 4 * 1024 * 1024;
    // A list or map may not announce more than this many elements.
    int32_t ContainerLimit = 1024 * 1024;
    // Structs and containers nested deeper than this fail the read.
    int32_t DepthLimit = 64;
};

class BinaryReader {
public:
    using TType = apache::thrift::protocol::TType;
    using TProtocolException = apache::thrift::protocol::TProtocolException;

    BinaryReader(const uint8_t* data, size_t size, ReaderLimits limits = {})
        : _position(data), _end(data + size), _limits(limits) {}

    size_t Remaining() const { return static_cast<size_t>(_end - _position); }

    uint32_t readStructBegin(std::string&) { return 0; }
    uint32_t readStructEnd() { return 0; }
    uint32_t readFieldBegin(std::string&, TType& fieldType, int16_t& fieldId) {
        int8_t type;
        readByte(type);
        if (type == apache::thrift::protocol::T_STOP) {
            fieldType = apache::thrift::protocol::T_STOP;
            fieldId = 0;
            return 1;
        }
        fieldType = CheckedWireType(type);
        readI16(fieldId);
        return 3;
    }
    uint32_t readFieldEnd() { return 0; }
    uint32_t readListBegin(TType& elementType, uint32_t& size);
    uint32_t readListEnd() { return 0; }
    uint32_t readSetBegin(TType& elementType, uint32_t& size) {
        return readListBegin(elementType, size);
    }
    uint32_t readSetEnd() { return 0; }
    uint32_t readMapBegin(TType& keyType, TType& valueType, uint32_t& size);
    uint32_t readMapEnd() { return 0; }

    uint32_t readBool(bool& value) {
        Need(1);
        value = *_position++ != 0;
        return 1;
    }
    uint32_t readByte(int8_t& value) {
        Need(1);
        value = static_cast<int8_t>(*_position++);
        return 1;
    }
    uint32_t readI16(int16_t& value) {
        value = static_cast<int16_t>(TakeBigEndian<uint16_t>());
        return 2;
    }
    uint32_t readI32(int32_t& value) {
        value = static_cast<int32_t>(TakeBigEndian<uint32_t>());
        return 4;
    }
    uint32_t readI64(int64_t& value) {
        value = static_cast<int64_t>(TakeBigEndian<uint64_t>());
        return 8;
    }
    uint32_t readDouble(double& value) {
        uint64_t bits = TakeBigEndian<uint64_t>();
        std::memcpy(&value, &bits, sizeof value);
        return 8;
    }
    uint32_t readString(std::string& value);
    uint32_t readBinary(std::string& value) { return readString(value); }

    // Skips one value of the given wire type, as TProtocol's skip does.
    uint32_t skip(TType type);

    void incrementInputRecursionDepth() {
        if (++_depth > _limits.DepthLimit) {
            --_depth;
            throw TProtocolException(TProtocolException::DEPTH_LIMIT,
                                     "Nesting is deeper than the limit");
        }
    }
    void decrementInputRecursionDepth() { --_depth; }

private:
    void Need(size_t count) const {
        if (Remaining() < count)
            ThrowTruncated(count);
    }
    [[noreturn]] void ThrowTruncated(size_t count) const;
    void CheckCount(int32_t count, int32_t limit, size_t minimumBytesEach, const char* what) const;

    template <class U>
    U TakeBigEndian() {
        Need(sizeof(U));
        U value;
        std::memcpy(&value, _position, sizeof(U));
        _position += sizeof(U);
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(U) == 2)
                value = __builtin_bswap16(value);
            else if constexpr (sizeof(U) == 4)
                value = __builtin_bswap32(value);
            else
                value = __builtin_bswap64(value);
        }
        return value;
    }

    const uint8_t* _position;
    const uint8_t* _end;
    ReaderLimits _limits;
    int32_t _depth = 0;
};

}  // namespace GameNetwork::Message
