/*
 * Converts values between C++ and nlohmann JSON through two overload sets, ToJsonValue and
 * FromJsonValue, which recurse through containers. Records are passed on to RecordFieldsToJson and
 * RecordFieldsFromJson, and enumerations to EnumName and TryParseEnum, all found through the
 * namespace of the argument's type. On the way in, the JSON kind is checked before a value is
 * taken, and containers extend `where` so that an error names the exact element.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "protocol/MessageRecord.h"

// Conversions of one value between C++ and JSON for the generated RecordJson
// code. `where` names the field for the error message. Only generated code
// includes this.
namespace GameNetwork::Message::Detail {

using Json = nlohmann::json;

[[noreturn]] inline void ThrowJson(const std::string& where, const char* expected) {
    throw Vorn::FormatException("Field '" + where + "': expected " + expected);
}

inline Json ToJsonValue(bool v) {
    return v;
}
inline Json ToJsonValue(int8_t v) {
    return static_cast<int>(v);
}
inline Json ToJsonValue(int16_t v) {
    return v;
}
inline Json ToJsonValue(int32_t v) {
    return v;
}
inline Json ToJsonValue(int64_t v) {
    return v;
}
inline Json ToJsonValue(double v) {
    return v;
}
inline Json ToJsonValue(const std::string& v) {
    return v;
}

template <class E>
requires std::is_enum_v<E> Json ToJsonValue(E v) {
    if (const char* name = EnumName(v))
        return name;
    // A value without a name is written as its number, which FromJsonValue accepts, so it survives
    // a round trip.
    return static_cast<int32_t>(v);
}

template <class R>
requires std::derived_from<R, MessageRecord> Json ToJsonValue(const R& record) {
    Json json;
    RecordFieldsToJson(record, json);
    return json;
}

template <class R>
Json ToJsonValue(const std::shared_ptr<R>& record) {
    if (!record)
        return nullptr;
    return ToJsonValue(*record);
}

template <class T>
Json ToJsonValue(const std::vector<T>& list) {
    // Made an array up front so that an empty list becomes []. A default Json is null, which
    // FromJsonValue would reject.
    Json json = Json::array();
    for (const auto& element : list)
        json.push_back(ToJsonValue(static_cast<const T&>(element)));
    return json;
}

template <class K>
std::string JsonKey(const K& key) {
    if constexpr (std::is_same_v<K, std::string>)
        return key;
    else if constexpr (std::is_same_v<K, bool>)
        return key ? "true" : "false";
    else
        return std::to_string(key);
}

template <class K, class V>
Json ToJsonValue(const std::map<K, V>& map) {
    Json json = Json::object();
    // The JSON object sorts by key text, not by number: "10" comes before "2".
    for (const auto& [key, value] : map)
        json[JsonKey(key)] = ToJsonValue(value);
    return json;
}

template <class I>
requires std::is_integral_v<I> &&
    (!std::is_same_v<I, bool>)void FromJsonValue(const Json& json, I& value,
                                                 const std::string& where) {
    // The parser stores non-negative integers as unsigned, so each sign gets its own range check.
    // Compared as uint64_t, 18446744073709551615 is rejected rather than wrapping to -1. For
    // int8_t, 127 is stored, while 200 and -129 fall through to the error with `value` untouched.
    // A number written as 1.0 is a float and is rejected too.
    if (json.is_number_integer()) {
        if (json.is_number_unsigned()) {
            auto raw = json.get<uint64_t>();
            if (raw <= static_cast<uint64_t>(std::numeric_limits<I>::max())) {
                value = static_cast<I>(raw);
                return;
            }
        } else {
            auto raw = json.get<int64_t>();
            if (raw >= std::numeric_limits<I>::min() && raw <= std::numeric_limits<I>::max()) {
                value = static_cast<I>(raw);
                return;
            }
        }
    }
    ThrowJson(where, sizeof(I) == 1   ? "an integer from -128 to 127"
                     : sizeof(I) == 4 ? "a 32-bit integer"
                                      : "an integer");
}

inline void FromJsonValue(const Json& json, bool& value, const std::string& where) {
    if (!json.is_boolean())
        ThrowJson(where, "true or false");
    value = json.get<bool>();
}

inline void FromJsonValue(const Json& json, double& value, const std::string& where) {
    // Integers pass as well: 3 is read as 3.0.
    if (!json.is_number())
        ThrowJson(where, "a number");
    value = json.get<double>();
}

inline void FromJsonValue(const Json& json, std::string& value, const std::string& where) {
    if (!json.is_string())
        ThrowJson(where, "a string");
    value = json.get<std::string>();
}

template <class E>
requires std::is_enum_v<E>
void FromJsonValue(const Json& json, E& value, const std::string& where) {
    if (json.is_string() && TryParseEnum(json.get_ref<const std::string&>(), value))
        return;
    if (json.is_number_integer()) {
        int32_t raw;
        // Goes through the integer overload for its 32-bit range check; whether the number has a
        // name is not checked.
        FromJsonValue(json, raw, where);
        value = static_cast<E>(raw);
        return;
    }
    ThrowJson(where, "a value name of the enumeration or its number");
}

template <class R>
requires std::derived_from<R, MessageRecord>
void FromJsonValue(const Json& json, R& record, const std::string& where) {
    if (!json.is_object())
        ThrowJson(where, "an object");
    RecordFieldsFromJson(json, record, where);
}

template <class R>
void FromJsonValue(const Json& json, std::shared_ptr<R>& record, const std::string& where) {
    // The new record is in place before the check, so JSON null, which is not an object, raises
    // the error and does not clear the pointer.
    record = std::make_shared<R>();
    FromJsonValue(json, *record, where);
}

template <class T>
void FromJsonValue(const Json& json, std::vector<T>& list, const std::string& where) {
    if (!json.is_array())
        ThrowJson(where, "an array");
    list.clear();
    for (size_t i = 0; i < json.size(); ++i) {
        T element{};
        // Nested places add up: element 2 of the list under key "7" of field Scores is reported as
        // "Scores.7[2]".
        FromJsonValue(json[i], element, where + "[" + std::to_string(i) + "]");
        list.push_back(std::move(element));
    }
}

template <class K>
void FromJsonKey(const std::string& text, K& key, const std::string& where) {
    if constexpr (std::is_same_v<K, std::string>) {
        key = text;
    } else {
        static_assert(std::is_integral_v<K> && !std::is_same_v<K, bool>,
                      "map keys are strings or integers");
        auto result = std::from_chars(text.data(), text.data() + text.size(), key);
        // The whole text must be one number in range: "12a", " 5", "+5" and an empty key are
        // refused, as is "200" for an int8_t key.
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
            ThrowJson(where + " key '" + text + "'", "an integer key");
    }
}

template <class K, class V>
void FromJsonValue(const Json& json, std::map<K, V>& map, const std::string& where) {
    if (!json.is_object())
        ThrowJson(where, "an object");
    map.clear();
    for (const auto& [text, item] : json.items()) {
        K key{};
        V value{};
        FromJsonKey(text, key, where);
        FromJsonValue(item, value, where + "." + text);
        // Different texts can give the same integer. "07" and "7" both mean 7, and since the
        // object iterates in text order, the value under "7" comes later and wins.
        map.insert_or_assign(std::move(key), std::move(value));
    }
}

}  // namespace GameNetwork::Message::Detail
