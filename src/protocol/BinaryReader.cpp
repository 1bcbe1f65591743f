/*
 * Decodes the length-prefixed parts of the Thrift binary protocol and skips values the caller does
 * not want. Lists, maps and strings pass through CheckCount, which compares the announced length
 * with a fixed limit and with the bytes left before the caller sees it. The read position is
 * shared by all methods and moves forward only, so calls must follow the order of the data. Each
 * read returns the number of bytes it consumed.
 */
#include "protocol/BinaryReader.h"

#include <string>

namespace GameNetwork::Message {

namespace {

using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;

// The fewest bytes one value of a wire type can take, so that an announced
// element count can be checked against the bytes that remain.
size_t MinimumBytes(TType type) {
    using namespace apache::thrift::protocol;
    // Variable types count as their smallest encoding: a string is its 4-byte length, a struct its
    // stop byte, a map two type bytes and a 4-byte count, a set or list one type byte and a count.
    // For the fixed types the figure is exact, which skip relies on.
    switch (type) {
        case T_BOOL:
        case T_BYTE:
            return 1;
        case T_I16:
            return 2;
        case T_I32:
            return 4;
        case T_I64:
        case T_DOUBLE:
            return 8;
        case T_STRING:
            return 4;
        case T_STRUCT:
            return 1;
        case T_MAP:
            return 6;
        case T_SET:
        case T_LIST:
            return 5;
        default:
            throw TProtocolException(TProtocolException::INVALID_DATA,
                                     "Unknown wire type " + std::to_string(static_cast<int>(type)));
    }
}

}  // namespace

void ThrowUnknownWireType(int8_t raw) {
    using namespace apache::thrift::protocol;
    throw TProtocolException(TProtocolException::INVALID_DATA,
                             "Unknown wire type " + std::to_string(static_cast<int>(raw)));
}

void BinaryReader::ThrowTruncated(size_t count) const {
    throw TProtocolException(TProtocolException::INVALID_DATA,
                             "Truncated input: " + std::to_string(count) + " bytes needed, " +
                                 std::to_string(Remaining()) + " remain");
}

// A count equal to the limit is accepted. The negative test comes first because the later cast to
// unsigned would turn -1 into a huge number.
void BinaryReader::CheckCount(int32_t count, int32_t limit, size_t minimumBytesEach,
                              const char* what) const {
    if (count < 0)
        throw TProtocolException(
            TProtocolException::NEGATIVE_SIZE,
            std::string("Negative ") + what + " length " + std::to_string(count));
    if (count > limit)
        throw TProtocolException(
            TProtocolException::SIZE_LIMIT,
            std::string(what) + " length " + std::to_string(count) + " exceeds the limit");
    // Multiplied in 64 bits so that the product cannot wrap where size_t is 32 bits wide. A list
    // announcing 1000 I64 values needs at least 8000 bytes, so with 100 remaining it fails here,
    // before the caller reserves room for it.
    if (static_cast<uint64_t>(count) * minimumBytesEach > Remaining())
        throw TProtocolException(TProtocolException::SIZE_LIMIT,
                                 std::string(what) + " length " + std::to_string(count) +
                                     " exceeds the " + std::to_string(Remaining()) +
                                     " bytes that remain");
}

uint32_t BinaryReader::readListBegin(TType& elementType, uint32_t& size) {
    int8_t type;
    int32_t count;
    readByte(type);
    readI32(count);
    // The type is checked even when the count is 0, so an empty list must still name a known
    // element type.
    elementType = CheckedWireType(type);
    CheckCount(count, _limits.ContainerLimit, MinimumBytes(elementType), "list");
    size = static_cast<uint32_t>(count);
    return 5;
}

uint32_t BinaryReader::readMapBegin(TType& keyType, TType& valueType, uint32_t& size) {
    int8_t key;
    int8_t value;
    int32_t count;
    readByte(key);
    readByte(value);
    readI32(count);
    keyType = CheckedWireType(key);
    valueType = CheckedWireType(value);
    // Each entry needs at least a key and a value: for I32 to string that is 4 + 4 = 8 bytes, so
    // 10 entries need 80.
    CheckCount(count, _limits.ContainerLimit, MinimumBytes(keyType) + MinimumBytes(valueType),
               "map");
    size = static_cast<uint32_t>(count);
    return 6;
}

uint32_t BinaryReader::readString(std::string& value) {
    int32_t length;
    readI32(length);
    CheckCount(length, _limits.StringLimit, 1, "string");
    // Copies the bytes, so the string does not depend on the input range afterwards.
    value.assign(reinterpret_cast<const char*>(_position), static_cast<size_t>(length));
    _position += length;
    return 4 + static_cast<uint32_t>(length);
}

uint32_t BinaryReader::skip(TType type) {
    using namespace apache::thrift::protocol;
    switch (type) {
        case T_BOOL:
        case T_BYTE:
        case T_I16:
        case T_I32:
        case T_I64:
        case T_DOUBLE: {
            size_t count = MinimumBytes(type);
            // The bytes must be there before the position moves; past the end, Remaining would
            // wrap to a huge value and defeat later checks.
            Need(count);
            _position += count;
            return static_cast<uint32_t>(count);
        }
        case T_STRING: {
            int32_t length;
            readI32(length);
            // The same checks as readString, but the content is stepped over without a copy.
            CheckCount(length, _limits.StringLimit, 1, "string");
            _position += length;
            return 4 + static_cast<uint32_t>(length);
        }
        default:
            break;
    }
    // Only nested types recurse, so only they count towards the depth limit, which keeps hostile
    // nesting from exhausting the stack.
    incrementInputRecursionDepth();
    // Releases the level on return and on exceptions alike. It is created after the increment,
    // which undoes itself when it throws, so a level is never released twice.
    struct DepthRelease {
        BinaryReader& reader;
        ~DepthRelease() { reader.decrementInputRecursionDepth(); }
    } release{*this};
    uint32_t total = 0;
    switch (type) {
        case T_STRUCT: {
            std::string name;
            TType fieldType;
            int16_t fieldId;
            // Runs to the stop byte, which is counted too: a struct with one I32 field gives 3 + 4
            // + 1 = 8 bytes.
            while (true) {
                total += readFieldBegin(name, fieldType, fieldId);
                if (fieldType == T_STOP)
                    break;
                total += skip(fieldType);
            }
            return total;
        }
        case T_MAP: {
            TType keyType;
            TType valueType;
            uint32_t size;
            total += readMapBegin(keyType, valueType, size);
            for (uint32_t i = 0; i < size; ++i)
                total += skip(keyType) + skip(valueType);
            return total;
        }
        case T_SET:
        // Sets and lists share one layout, so readListBegin serves both.
        case T_LIST: {
            TType elementType;
            uint32_t size;
            total += readListBegin(elementType, size);
            for (uint32_t i = 0; i < size; ++i)
                total += skip(elementType);
            return total;
        }
        default:
            throw TProtocolException(TProtocolException::INVALID_DATA,
                                     "Unknown wire type " + std::to_string(static_cast<int>(type)));
    }
}

}  // namespace GameNetwork::Message
