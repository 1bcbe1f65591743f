#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <thrift/protocol/TProtocol.h>

// Writes the Apache Thrift binary protocol (strict, without message envelopes)
// into a growing byte string, with TProtocol's method names so that the
// generated records write to either. One thread at a time.
namespace GameNetwork::Message {

class BinaryWriter {
public:
    using TType = apache::thrift::protocol::TType;

    // Room for a mid-sized record from the start: it then grows a few times, not byte by byte.
    BinaryWriter() { _bytes.reserve(256); }

    const std::string& Bytes() const { return _bytes; }
    std::string TakeBytes() { return std::move(_bytes); }
    void Clear() { _bytes.clear(); }

    uint32_t writeStructBegin(const char*) { return 0; }
    uint32_t writeStructEnd() { return 0; }
    uint32_t writeFieldBegin(const char*, TType fieldType, int16_t fieldId) {
        auto id = static_cast<uint16_t>(fieldId);
        const char header[3] = {static_cast<char>(fieldType), static_cast<char>(id >> 8),
                                static_cast<char>(id)};
        _bytes.append(header, sizeof header);
        return 3;
    }
    uint32_t writeFieldEnd() { return 0; }
    uint32_t writeFieldStop() {
        return writeByte(static_cast<int8_t>(apache::thrift::protocol::T_STOP));
    }
    uint32_t writeListBegin(TType elementType, uint32_t size) {
        const char header[5] = {static_cast<char>(elementType), static_cast<char>(size >> 24),
                                static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                                static_cast<char>(size)};
        _bytes.append(header, sizeof header);
        return 5;
    }
    uint32_t writeListEnd() { return 0; }
    // A set's header is a list's on the wire.
    uint32_t writeSetBegin(TType elementType, uint32_t size) {
        return writeListBegin(elementType, size);
    }
    uint32_t writeSetEnd() { return 0; }
    uint32_t writeMapBegin(TType keyType, TType valueType, uint32_t size) {
        writeByte(static_cast<int8_t>(keyType));
        writeByte(static_cast<int8_t>(valueType));
        writeI32(static_cast<int32_t>(size));
        return 6;
    }
    uint32_t writeMapEnd() { return 0; }

    uint32_t writeBool(bool value) { return writeByte(value ? 1 : 0); }
    uint32_t writeByte(int8_t value) {
        _bytes.push_back(static_cast<char>(value));
        return 1;
    }
    uint32_t writeI16(int16_t value) { return PutBigEndian(static_cast<uint16_t>(value)); }
    uint32_t writeI32(int32_t value) { return PutBigEndian(static_cast<uint32_t>(value)); }
    uint32_t writeI64(int64_t value) { return PutBigEndian(static_cast<uint64_t>(value)); }
    uint32_t writeDouble(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return PutBigEndian(bits);
    }
    uint32_t writeString(const std::string& value) {
        writeI32(static_cast<int32_t>(value.size()));
        _bytes.append(value);
        return 4 + static_cast<uint32_t>(value.size());
    }
    uint32_t writeBinary(const std::string& value) { return writeString(value); }

    // Records nest only as deep as the IDL declares them, so nothing to bound.
    void incrementOutputRecursionDepth() {}
    void decrementOutputRecursionDepth() {}

private:
    template <class U>
    uint32_t PutBigEndian(U value) {
        char buffer[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); ++i)
            buffer[i] = static_cast<char>(value >> (8 * (sizeof(U) - 1 - i)));
        _bytes.append(buffer, sizeof(U));
        return sizeof(U);
    }

    std::string _bytes;
};

}  // namespace GameNetwork::Message
