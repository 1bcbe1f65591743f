/*
 * Maps C++ types to wire types and supplies overloads that read, write, print and compare one
 * value. The protocol is a template parameter, so the same code runs over libthrift's TProtocol
 * and over the direct reader and writer. Containers recurse into the overload for their element
 * type, and records hand over to their own ReadFields and WriteFields. Readers add what they
 * consumed to the running count `n`, while writers return their count. A false result from a
 * reader still means that the value's bytes were consumed, so the caller can go on with what
 * follows.
 */
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <thrift/protocol/TProtocol.h>

#include "protocol/BinaryReader.h"
#include "protocol/BinaryWriter.h"
#include "protocol/MessageRecord.h"

// The pieces the generated records are assembled from: the wire type of each
// C++ value type, reading and writing one value over any protocol (libthrift's
// TProtocol, BinaryReader, BinaryWriter), the text of one value and the depth
// guards. Only generated code includes this.
namespace GameNetwork::Message::Detail {

using apache::thrift::protocol::TType;

// The primary template has no definition, so a field type without a specialization fails to
// compile instead of getting a wrong wire type.
template <class T>
struct WireType;
template <>
struct WireType<bool> {
    static constexpr TType Value = apache::thrift::protocol::T_BOOL;
};
template <>
struct WireType<int8_t> {
    static constexpr TType Value = apache::thrift::protocol::T_BYTE;
};
template <>
struct WireType<int16_t> {
    static constexpr TType Value = apache::thrift::protocol::T_I16;
};
template <>
struct WireType<int32_t> {
    static constexpr TType Value = apache::thrift::protocol::T_I32;
};
template <>
struct WireType<int64_t> {
    static constexpr TType Value = apache::thrift::protocol::T_I64;
};
template <>
struct WireType<double> {
    static constexpr TType Value = apache::thrift::protocol::T_DOUBLE;
};
template <>
struct WireType<std::string> {
    static constexpr TType Value = apache::thrift::protocol::T_STRING;
};
// Enumerations travel as 32-bit integers. This must agree with the readI32 and writeI32 calls in
// the enumeration overloads below.
template <class T>
requires std::is_enum_v<T>
struct WireType<T> {
    static constexpr TType Value = apache::thrift::protocol::T_I32;
};
template <class T>
requires std::derived_from<T, MessageRecord>
struct WireType<T> {
    static constexpr TType Value = apache::thrift::protocol::T_STRUCT;
};
// A record held by pointer has the same wire type as one held by value, so the bytes do not show
// which of the two a field uses.
template <class T>
struct WireType<std::shared_ptr<T>> {
    static constexpr TType Value = apache::thrift::protocol::T_STRUCT;
};
template <class T>
struct WireType<std::vector<T>> {
    static constexpr TType Value = apache::thrift::protocol::T_LIST;
};
template <class K, class V>
struct WireType<std::map<K, V>> {
    static constexpr TType Value = apache::thrift::protocol::T_MAP;
};

template <class T>
inline constexpr TType WireTypeOf = WireType<T>::Value;

// Counts one level of nesting on the input side for as long as the guard lives. The destructor
// also runs when reading throws, which brings the protocol's depth back down. Copying is deleted
// because a second destructor would decrement twice for one increment. The protocol must outlive
// the guard.
template <class P>
class InputDepth {
public:
    explicit InputDepth(P& protocol) : _protocol(protocol) {
        protocol.incrementInputRecursionDepth();
    }
    ~InputDepth() { _protocol.decrementInputRecursionDepth(); }
    InputDepth(const InputDepth&) = delete;
    InputDepth& operator=(const InputDepth&) = delete;

private:
    P& _protocol;
};

// The counterpart for writing. Output depth is a counter of its own, so reading and writing guards
// do not affect each other.
template <class P>
class OutputDepth {
public:
    explicit OutputDepth(P& protocol) : _protocol(protocol) {
        protocol.incrementOutputRecursionDepth();
    }
    ~OutputDepth() { _protocol.decrementOutputRecursionDepth(); }
    OutputDepth(const OutputDepth&) = delete;
    OutputDepth& operator=(const OutputDepth&) = delete;

private:
    P& _protocol;
};

// The two overloads give the templates below one spelling: libthrift skips through a free
// function, BinaryReader through a member.
inline uint32_t Skip(apache::thrift::protocol::TProtocol& in, TType type) {
    return apache::thrift::protocol::skip(in, type);
}
inline uint32_t Skip(BinaryReader& in, TType type) {
    return in.skip(type);
}

[[noreturn]] void ThrowMissingField(const char* record, const char* field);
[[noreturn]] void ThrowAbsentField(const char* record, const char* field);

// ---- Reading one value. Returns false when a container's wire element types
// differ from the declared ones: the container is then skipped and the target
// left as it was, as for a field of the wrong wire type.

template <class P>
bool ReadValue(P& in, bool& v, uint32_t& n) {
    n += in.readBool(v);
    return true;
}
template <class P>
bool ReadValue(P& in, int8_t& v, uint32_t& n) {
    n += in.readByte(v);
    return true;
}
template <class P>
bool ReadValue(P& in, int16_t& v, uint32_t& n) {
    n += in.readI16(v);
    return true;
}
template <class P>
bool ReadValue(P& in, int32_t& v, uint32_t& n) {
    n += in.readI32(v);
    return true;
}
template <class P>
bool ReadValue(P& in, int64_t& v, uint32_t& n) {
    n += in.readI64(v);
    return true;
}
template <class P>
bool ReadValue(P& in, double& v, uint32_t& n) {
    n += in.readDouble(v);
    return true;
}
template <class P>
bool ReadValue(P& in, std::string& v, uint32_t& n) {
    n += in.readString(v);
    return true;
}

template <class P, class E>
requires std::is_enum_v<E>
bool ReadValue(P& in, E& v, uint32_t& n) {
    int32_t raw;
    n += in.readI32(raw);
    // Nothing checks that the number names a value of the enumeration. An unknown number is kept,
    // and the text form falls back to the number when EnumName has no name for it.
    v = static_cast<E>(raw);
    return true;
}

template <class P, class R>
requires std::derived_from<R, MessageRecord>
bool ReadValue(P& in, R& record, uint32_t& n) {
    n += record.ReadFields(in);
    return true;
}

template <class P, class R>
bool ReadValue(P& in, std::shared_ptr<R>& record, uint32_t& n) {
    // A new record replaces whatever the pointer held, so no old field values remain, and other
    // holders of the former record do not see it change.
    record = std::make_shared<R>();
    n += record->ReadFields(in);
    return true;
}

template <class P, class T>
bool ReadValue(P& in, std::vector<T>& list, uint32_t& n) {
    TType elementType;
    uint32_t size;
    n += in.readListBegin(elementType, size);
    // The type is compared even when the list is empty: an empty list of i32 read into a vector of
    // strings returns false and keeps the vector's old contents.
    if (elementType != WireTypeOf<T>) {
        // The elements must still be consumed, or the next read would start in the middle of this
        // list.
        for (uint32_t i = 0; i < size; ++i)
            n += Skip(in, elementType);
        n += in.readListEnd();
        return false;
    }
    // Cleared only once the types agree, so the elements read replace the old ones. If a later
    // element throws, the list keeps those read so far.
    list.clear();
    // The count is outside input: reserve no more than a modest amount ahead.
    list.reserve(std::min<uint32_t>(size, 256));
    // With a claimed count of 1,000,000, room for 256 elements is reserved, and the vector grows
    // further only as elements are really read.
    for (uint32_t i = 0; i < size; ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            bool element = false;  // a bit of vector<bool> has no address to read into
            ReadValue(in, element, n);
            list.push_back(element);
        } else {
            // The element's own result is not looked at. An inner list with the wrong element type
            // has then been skipped and stays in place as an empty list, so the number of elements
            // still matches the count.
            ReadValue(in, list.emplace_back(), n);  // read in its place at the end
        }
    }
    n += in.readListEnd();
    return true;
}

template <class P, class K, class V>
bool ReadValue(P& in, std::map<K, V>& map, uint32_t& n) {
    TType keyType;
    TType valueType;
    uint32_t size;
    n += in.readMapBegin(keyType, valueType, size);
    // One differing type is enough to skip the whole map, keys and values alike.
    if (keyType != WireTypeOf<K> || valueType != WireTypeOf<V>) {
        for (uint32_t i = 0; i < size; ++i)
            n += Skip(in, keyType) + Skip(in, valueType);
        n += in.readMapEnd();
        return false;
    }
    map.clear();
    for (uint32_t i = 0; i < size; ++i) {
        K key{};
        V value{};
        ReadValue(in, key, n);
        ReadValue(in, value, n);
        // On a duplicate key the last entry wins: 1 -> "a" followed by 1 -> "b" leaves only "b".
        // The map can therefore end up smaller than the count on the wire.
        map.insert_or_assign(std::move(key), std::move(value));
    }
    n += in.readMapEnd();
    return true;
}

// ---- Writing one value.

template <class P>
uint32_t WriteValue(P& out, bool v) {
    return out.writeBool(v);
}
template <class P>
uint32_t WriteValue(P& out, int8_t v) {
    return out.writeByte(v);
}
template <class P>
uint32_t WriteValue(P& out, int16_t v) {
    return out.writeI16(v);
}
template <class P>
uint32_t WriteValue(P& out, int32_t v) {
    return out.writeI32(v);
}
template <class P>
uint32_t WriteValue(P& out, int64_t v) {
    return out.writeI64(v);
}
template <class P>
uint32_t WriteValue(P& out, double v) {
    return out.writeDouble(v);
}
template <class P>
uint32_t WriteValue(P& out, const std::string& v) {
    return out.writeString(v);
}

template <class P, class E>
requires std::is_enum_v<E> uint32_t WriteValue(P& out, E v) {
    return out.writeI32(static_cast<int32_t>(v));
}

template <class P, class R>
requires std::derived_from<R, MessageRecord> uint32_t WriteValue(P& out, const R& record) {
    return record.WriteFields(out);
}

// There is no wire form for a null record here, so the pointer must be set before this is called.
template <class P, class R>
uint32_t WriteValue(P& out, const std::shared_ptr<R>& record) {
    return record->WriteFields(out);
}

template <class P, class T>
uint32_t WriteValue(P& out, const std::vector<T>& list) {
    // The element type is passed even for an empty list, since the reading side compares it before
    // looking at any element.
    uint32_t n = out.writeListBegin(WireTypeOf<T>, static_cast<uint32_t>(list.size()));
    // Iterating a vector<bool> may yield a proxy object; the cast turns it into a plain bool so
    // that the right overload is chosen.
    for (const auto& element : list)
        n += WriteValue(out, static_cast<const T&>(element));
    return n + out.writeListEnd();
}

template <class P, class K, class V>
uint32_t WriteValue(P& out, const std::map<K, V>& map) {
    uint32_t n = out.writeMapBegin(WireTypeOf<K>, WireTypeOf<V>, static_cast<uint32_t>(map.size()));
    for (const auto& [key, value] : map)
        n += WriteValue(out, key) + WriteValue(out, value);
    return n + out.writeMapEnd();
}

// The type in the field header is derived from T, the same type that selects the WriteValue
// overload, so header and value cannot disagree.
template <class P, class T>
uint32_t WriteField(P& out, const char* name, int16_t id, const T& value) {
    uint32_t n = out.writeFieldBegin(name, WireTypeOf<T>, id);
    n += WriteValue(out, value);
    return n + out.writeFieldEnd();
}

// ---- Text of one value.

// Starts one "Name: value" entry of a record's text, separated from the one before.
inline void BeginEntry(std::string& text, bool& first, const char* label) {
    // The caller starts `first` as true and passes the same variable for each entry. The label
    // brings its own colon: "A: " and "B: " with values 1 and 2 give "A: 1, B: 2".
    if (!first)
        text += ", ";
    first = false;
    text += label;
}

void AppendText(std::string& text, bool value);
void AppendText(std::string& text, int8_t value);
void AppendText(std::string& text, int16_t value);
void AppendText(std::string& text, int32_t value);
void AppendText(std::string& text, int64_t value);
void AppendText(std::string& text, double value);
void AppendText(std::string& text, const std::string& value);
void AppendText(std::string& text, const MessageRecord& record);

template <class E>
requires std::is_enum_v<E>
void AppendText(std::string& text, E value) {
    // EnumName is generated beside each enumeration and found by lookup in its namespace.
    if (const char* name = EnumName(value))
        text += name;
    else
        AppendText(text, static_cast<int32_t>(value));
}

template <class R>
void AppendText(std::string& text, const std::shared_ptr<R>& record) {
    if (record)
        AppendText(text, static_cast<const MessageRecord&>(*record));
    else
        text += "<null>";
}

// Strings go in without quotes, so a list holding "a, b" and a list holding "a" and "b" both print
// as [a, b]. The text is for reading, not for parsing back.
template <class T>
void AppendText(std::string& text, const std::vector<T>& list) {
    text += '[';
    bool first = true;
    for (const auto& element : list) {
        if (!first)
            text += ", ";
        first = false;
        AppendText(text, static_cast<const T&>(element));
    }
    text += ']';
}

// Entries follow the map's key order, not the order in which they were inserted.
template <class K, class V>
void AppendText(std::string& text, const std::map<K, V>& map) {
    text += '{';
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first)
            text += ", ";
        first = false;
        AppendText(text, key);
        text += ": ";
        AppendText(text, value);
    }
    text += '}';
}

// ---- Equality of one value: nested records compare by content.

template <class T>
bool ValueEquals(const T& a, const T& b) {
    return a == b;
}

template <class R>
bool ValueEquals(const std::shared_ptr<R>& a, const std::shared_ptr<R>& b) {
    // The pointer comparison settles the case of one shared record and that of two nulls. If just
    // one side is null the result is false, and contents are compared only when both are set.
    return a == b || (a && b && *a == *b);
}

}  // namespace GameNetwork::Message::Detail
