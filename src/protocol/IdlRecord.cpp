/*
 * Converts between a JSON object and Thrift bytes for structs known only through an IdlProtocol at
 * run time. Data enters by three routes: the constructor's defaults through DefaultJson, SetValue
 * through NormalizeStruct, and Read through ReadStruct. Each stores field values under their
 * names, and Write, ToString and Equals work from that stored object. The helpers recurse in
 * pairs, one for structs and one for values, choosing by IdlType kind. The wire templates serve
 * both TProtocol and BinaryReader/BinaryWriter, so the encoding rules stand in one place.
 */
#include "protocol/IdlRecord.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include <thrift/protocol/TProtocol.h>

#include "base/Exceptions.h"
#include "protocol/BinaryReader.h"
#include "protocol/BinaryWriter.h"
#include "protocol/RecordIo.h"

namespace GameNetwork::Message {

namespace {

using apache::thrift::protocol::TType;
using Json = nlohmann::json;
using Kind = IdlType::Kind;

// Both directions depend on this mapping: the writers put its result in field and container
// headers, and the readers compare incoming types against it. Kinds that share a wire type cannot
// be told apart on reading, so a field sent as i32 is accepted where an enumeration is declared,
// and a string where a binary is.
TType WireTypeOf(const IdlType& type) {
    using namespace apache::thrift::protocol;
    switch (type.kind) {
        case Kind::Bool:
            return T_BOOL;
        case Kind::Byte:
            return T_BYTE;
        case Kind::I16:
            return T_I16;
        case Kind::I32:
        case Kind::Enum:
            return T_I32;
        case Kind::I64:
            return T_I64;
        case Kind::Double:
            return T_DOUBLE;
        case Kind::String:
        case Kind::Binary:
            return T_STRING;
        case Kind::Struct:
            return T_STRUCT;
        case Kind::List:
            return T_LIST;
        case Kind::Set:
            return T_SET;
        case Kind::Map:
            return T_MAP;
    }
    // Reached only by a kind without a case above.
    return T_STOP;
}

// Always throws, and callers rely on that: the code after a failed check has no return or else of
// its own and assumes the check passed. `where` is the path built up during normalization, for
// example items[2].count for field count of the third element of items.
[[noreturn]] void Wrong(const std::string& where, const std::string& expected) {
    throw Vorn::FormatException("Field '" + where + "': expected " + expected);
}

// The type must be an enumeration that the protocol holds, because the lookup result is
// dereferenced directly. The reference points into the protocol, so it is usable only while the
// protocol lives.
const IdlEnum& EnumOf(const IdlProtocol& protocol, const IdlType& type) {
    return *protocol.FindEnum(type.name);
}

// An enumeration value as JSON: its name, or the number for one the
// enumeration does not declare.
Json EnumJson(const IdlEnum& e, int32_t number) {
    // The first declared match wins. When two names share a number, either name given to SetValue
    // is therefore stored as the earlier one, which keeps equal values equal in Equals.
    for (const auto& [name, value] : e.members) {
        if (value == number)
            return name;
    }
    return number;
}

// Range check shared by integer fields, integer map keys and enumeration numbers. For Byte the
// range is -128 to 127, so 200 is refused rather than wrapped to -56. Kinds other than Byte, I16
// and I32 get the full 64-bit range.
int64_t IntegerOf(const Json& json, Kind kind, const std::string& where) {
    int64_t low = kind == Kind::Byte  ? INT8_MIN
                  : kind == Kind::I16 ? INT16_MIN
                  : kind == Kind::I32 ? INT32_MIN
                                      : INT64_MIN;
    int64_t high = kind == Kind::Byte  ? INT8_MAX
                   : kind == Kind::I16 ? INT16_MAX
                   : kind == Kind::I32 ? INT32_MAX
                                       : INT64_MAX;
    // Floating-point JSON is refused even when whole, such as 1.0. An unsigned number above
    // INT64_MAX has to be caught before the conversion below, which would turn it into a negative
    // value that could then pass the I64 range check.
    if (!json.is_number_integer() ||
        (json.is_number_unsigned() && json.get<uint64_t>() > uint64_t(INT64_MAX)))
        Wrong(where, "an integer");
    auto value = json.get<int64_t>();
    if (value < low || value > high)
        Wrong(where, "an integer from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// Accepts a declared name or any 32-bit number, declared or not, so a number that a newer peer
// sent survives a read followed by a write. An unknown name is an error, since it has no number to
// send.
int32_t EnumNumberOf(const IdlEnum& e, const Json& json, const std::string& where) {
    if (json.is_string()) {
        for (const auto& [name, value] : e.members) {
            if (name == json.get<std::string>())
                return value;
        }
        Wrong(where, "a value of " + e.name);
    }
    return static_cast<int32_t>(IntegerOf(json, Kind::I32, where));
}

Json Normalize(const IdlProtocol& protocol, const IdlType& type, const Json& json,
               const std::string& where, int depth);

// A map key from its JSON text.
Json KeyFromText(const IdlProtocol& protocol, const IdlType& type, const std::string& text,
                 const std::string& where) {
    // JSON object keys are text, so the typed key has to be recovered here, both when normalizing
    // and when writing. KeyText is the inverse: an i32 key 5 is stored as "5" and comes back as
    // the number 5.
    switch (type.kind) {
        case Kind::String:
        case Kind::Binary:
            return text;
        case Kind::Bool:
            if (text != "true" && text != "false")
                Wrong(where, "a key true or false");
            return text == "true";
        case Kind::Enum: {
            // By value name, or by number.
            const IdlEnum& e = EnumOf(protocol, type);
            int64_t number = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            // The whole text must be digits with an optional minus sign to count as a number.
            // Something like "12abc", or digits too long for 64 bits, is looked up as a name
            // instead and refused there if no member has it.
            bool numeric =
                !text.empty() && error == std::errc() && end == text.data() + text.size();
            return EnumJson(e, EnumNumberOf(e, numeric ? Json(number) : Json(text), where));
        }
        default: {
            int64_t value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Checking the end position refuses trailing characters: "12abc" parses as 12 but
            // stops before the end. The narrower range of the declared kind is applied afterwards
            // by IntegerOf.
            if (error != std::errc() || end != text.data() + text.size())
                Wrong(where, "an integer key, not '" + text + "'");
            return IntegerOf(value, type.kind, where);
        }
    }
}

// Strings are returned without quotes; dump would add them, and the key would then no longer match
// its original text. Numbers and booleans have the same text either way.
std::string KeyText(const Json& key) {
    return key.is_string() ? key.get<std::string>() : key.dump();
}

Json NormalizeStruct(const IdlProtocol& protocol, const IdlStruct& s, const Json& json,
                     const std::string& where, int depth) {
    // Only structs need this check, because a declared type can contain itself only by way of a
    // struct. Lists and maps on the path still add to the depth: a struct inside a list field of
    // the top record arrives here with depth 2, one step for the field and one for the element.
    if (depth > 64)
        Wrong(where, "records nested less deeply");
    if (!json.is_object())
        Wrong(where, "an object of " + s.name);
    // Built from nothing rather than from the current value, so a field missing from the input
    // ends up absent, even if it has a default.
    Json out = Json::object();
    for (const auto& [name, value] : json.items()) {
        const IdlField* field = nullptr;
        for (const IdlField& f : s.fields) {
            if (f.name == name)
                field = &f;
        }
        if (!field)
            throw Vorn::FormatException("Unknown field '" + name + "' in " + s.name);
        // A JSON null does not mean absent: Normalize refuses it for every kind, so an optional
        // field is left out by omitting its name.
        out[name] = Normalize(protocol, field->type, value,
                              where.empty() ? name : where + "." + name, depth + 1);
    }
    // Looks at the result after all input fields are placed, so the order of names in the JSON
    // does not matter.
    for (const IdlField& f : s.fields) {
        if (f.required && !out.contains(f.name))
            throw Vorn::FormatException("Field '" +
                                        (where.empty() ? f.name : where + "." + f.name) + "' of " +
                                        s.name + " is required");
    }
    return out;
}

Json Normalize(const IdlProtocol& protocol, const IdlType& type, const Json& json,
               const std::string& where, int depth) {
    switch (type.kind) {
        case Kind::Bool:
            if (!json.is_boolean())
                Wrong(where, "true or false");
            return json;
        case Kind::Byte:
        case Kind::I16:
        case Kind::I32:
        case Kind::I64:
            return IntegerOf(json, type.kind, where);
        case Kind::Double:
            if (!json.is_number())
                Wrong(where, "a number");
            // Stores whole numbers as floating point too, so 3 becomes 3.0 and prints the same way
            // as a value read from the wire.
            return json.get<double>();
        case Kind::String:
        case Kind::Binary:
            if (!json.is_string())
                Wrong(where, "a string");
            return json;
        case Kind::Enum: {
            const IdlEnum& e = EnumOf(protocol, type);
            return EnumJson(e, EnumNumberOf(e, json, where));
        }
        case Kind::Struct:
            return NormalizeStruct(protocol, *protocol.FindStruct(type.name), json, where, depth);
        case Kind::List:
        case Kind::Set: {
            if (!json.is_array())
                Wrong(where, "an array");
            Json out = Json::array();
            for (std::size_t i = 0; i < json.size(); ++i)
                out.push_back(Normalize(protocol, type.args[0], json[i],
                                        where + "[" + std::to_string(i) + "]", depth + 1));
            return out;
        }
        case Kind::Map: {
            if (!json.is_object())
                Wrong(where, "an object keyed by the map's keys");
            Json out = Json::object();
            for (const auto& [key, value] : json.items()) {
                // Keys are brought to one spelling before storing, so different texts for the same
                // key share an entry. With integer keys "07" and "7" both become "7"; the input is
                // walked in text order, so the value given under "7" is the one kept.
                Json normalKey = KeyFromText(protocol, type.args[0], key, where);
                out[KeyText(normalKey)] =
                    Normalize(protocol, type.args[1], value, where + "[" + key + "]", depth + 1);
            }
            return out;
        }
    }
    return json;
}

// A default value as IdlDocument keeps it (maps as [key, value] pairs) in the
// record's form.
Json DefaultJson(const IdlProtocol& protocol, const IdlType& type, const Json& value) {
    // Only containers need rebuilding, and the recursion reaches maps nested inside lists or other
    // maps. A default of [[1, "a"], [2, "b"]] for a map becomes {"1": "a", "2": "b"}.
    if (type.kind == Kind::Map) {
        Json out = Json::object();
        for (const auto& pair : value)
            out[KeyText(pair[0])] = DefaultJson(protocol, type.args[1], pair[1]);
        return out;
    }
    if (type.kind == Kind::List || type.kind == Kind::Set) {
        Json out = Json::array();
        for (const auto& item : value)
            out.push_back(DefaultJson(protocol, type.args[0], item));
        return out;
    }
    return value;
}

// ---- writing

template <class P>
uint32_t WriteStruct(P& out, const IdlProtocol& protocol, const IdlStruct& s, const Json& value);

// Returns the sum of the byte counts reported by the protocol calls. The narrowing get calls do no
// range check of their own; they rely on the stored value already fitting its declared kind, as
// Normalize and ReadValue ensure for what they store.
template <class P>
uint32_t WriteValue(P& out, const IdlProtocol& protocol, const IdlType& type, const Json& value) {
    switch (type.kind) {
        case Kind::Bool:
            return out.writeBool(value.get<bool>());
        case Kind::Byte:
            return out.writeByte(value.get<int8_t>());
        case Kind::I16:
            return out.writeI16(value.get<int16_t>());
        case Kind::I32:
            return out.writeI32(value.get<int32_t>());
        case Kind::I64:
            return out.writeI64(value.get<int64_t>());
        case Kind::Double:
            return out.writeDouble(value.get<double>());
        case Kind::String:
        case Kind::Binary:
            return out.writeString(value.get<std::string>());
        case Kind::Enum:
            return out.writeI32(EnumNumberOf(EnumOf(protocol, type), value, type.name));
        case Kind::Struct:
            return WriteStruct(out, protocol, *protocol.FindStruct(type.name), value);
        case Kind::List:
        case Kind::Set: {
            auto size = static_cast<uint32_t>(value.size());
            uint32_t n = type.kind == Kind::List
                             ? out.writeListBegin(WireTypeOf(type.args[0]), size)
                             : out.writeSetBegin(WireTypeOf(type.args[0]), size);
            for (const auto& item : value)
                n += WriteValue(out, protocol, type.args[0], item);
            return n + (type.kind == Kind::List ? out.writeListEnd() : out.writeSetEnd());
        }
        case Kind::Map: {
            uint32_t n = out.writeMapBegin(WireTypeOf(type.args[0]), WireTypeOf(type.args[1]),
                                           static_cast<uint32_t>(value.size()));
            // In the order of the keys' values, as the generated records' std::map
            // writes them, so that the bytes are the same.
            std::vector<std::pair<Json, const Json*>> entries;
            for (const auto& [key, item] : value.items()) {
                Json wireKey = KeyFromText(protocol, type.args[0], key, key);
                // KeyFromText gives a declared enumeration key as its name, which would sort
                // alphabetically. Turning it back into its number makes the sort below follow the
                // number that is sent.
                if (type.args[0].kind == Kind::Enum)
                    wireKey = EnumNumberOf(EnumOf(protocol, type.args[0]), wireKey, key);
                entries.emplace_back(std::move(wireKey), &item);
            }
            // The JSON object holds its keys in text order, which differs from numeric order: "10"
            // comes before "2" there, while the sorted entries put 2 before 10.
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [key, item] : entries) {
                n += WriteValue(out, protocol, type.args[0], key);
                n += WriteValue(out, protocol, type.args[1], *item);
            }
            return n + out.writeMapEnd();
        }
    }
    return 0;
}

template <class P>
uint32_t WriteStruct(P& out, const IdlProtocol& protocol, const IdlStruct& s, const Json& value) {
    Detail::OutputDepth<P> depth(out);
    uint32_t n = out.writeStructBegin(s.name.c_str());
    for (const IdlField& f : s.fields) {
        auto found = value.find(f.name);
        // An absent optional field leaves no trace on the wire. A required one can be absent here
        // when a record was constructed but never given a value for it and the field has no
        // default.
        if (found == value.end()) {
            if (f.required)
                Detail::ThrowAbsentField(s.name.c_str(), f.name.c_str());
            continue;
        }
        n += out.writeFieldBegin(f.name.c_str(), WireTypeOf(f.type), f.id);
        n += WriteValue(out, protocol, f.type, *found);
        n += out.writeFieldEnd();
    }
    n += out.writeFieldStop();
    return n + out.writeStructEnd();
}

// ---- reading

template <class P>
uint32_t ReadStruct(P& in, const IdlProtocol& protocol, const IdlStruct& s, Json& value);

// Reads one value of `type` whose wire type matched; returns false when a
// container's element types differ from the declared ones (it is skipped).
template <class P>
bool ReadValue(P& in, const IdlProtocol& protocol, const IdlType& type, Json& value, uint32_t& n) {
    // The byte count goes through `n`, since the return value is needed to say whether `value` was
    // set.
    switch (type.kind) {
        case Kind::Bool: {
            bool v;
            n += in.readBool(v);
            value = v;
            return true;
        }
        case Kind::Byte: {
            int8_t v;
            n += in.readByte(v);
            value = v;
            return true;
        }
        case Kind::I16: {
            int16_t v;
            n += in.readI16(v);
            value = v;
            return true;
        }
        case Kind::I32: {
            int32_t v;
            n += in.readI32(v);
            value = v;
            return true;
        }
        case Kind::I64: {
            int64_t v;
            n += in.readI64(v);
            value = v;
            return true;
        }
        case Kind::Double: {
            double v;
            n += in.readDouble(v);
            value = v;
            return true;
        }
        case Kind::String:
        case Kind::Binary: {
            std::string v;
            n += in.readString(v);
            value = std::move(v);
            return true;
        }
        case Kind::Enum: {
            int32_t v;
            n += in.readI32(v);
            value = EnumJson(EnumOf(protocol, type), v);
            return true;
        }
        case Kind::Struct:
            n += ReadStruct(in, protocol, *protocol.FindStruct(type.name), value);
            return true;
        case Kind::List:
        case Kind::Set: {
            TType elementType;
            uint32_t size;
            n += type.kind == Kind::List ? in.readListBegin(elementType, size)
                                         : in.readSetBegin(elementType, size);
            bool matches = elementType == WireTypeOf(type.args[0]);
            Json items = Json::array();
            for (uint32_t i = 0; i < size; ++i) {
                // Mismatched elements still have to be consumed, or the next field header would be
                // read from the middle of the container. For a declared list<i32> that arrives as
                // three strings, all three are skipped and the caller leaves the field absent.
                if (!matches) {
                    n += Detail::Skip(in, elementType);
                    continue;
                }
                Json item;
                ReadValue(in, protocol, type.args[0], item, n);
                // The array grows as elements are actually read; nothing is reserved from `size`,
                // which is only a claim made by the input.
                items.push_back(std::move(item));
            }
            n += type.kind == Kind::List ? in.readListEnd() : in.readSetEnd();
            if (matches)
                value = std::move(items);
            return matches;
        }
        case Kind::Map: {
            TType keyType, valueType;
            uint32_t size;
            n += in.readMapBegin(keyType, valueType, size);
            bool matches =
                keyType == WireTypeOf(type.args[0]) && valueType == WireTypeOf(type.args[1]);
            Json map = Json::object();
            for (uint32_t i = 0; i < size; ++i) {
                if (!matches) {
                    n += Detail::Skip(in, keyType) + Detail::Skip(in, valueType);
                    continue;
                }
                Json key, item;
                ReadValue(in, protocol, type.args[0], key, n);
                ReadValue(in, protocol, type.args[1], item, n);
                // A key that occurs twice keeps its last value. Enumeration keys are already names
                // at this point, so the stored form matches what SetValue produces.
                map[KeyText(key)] = std::move(item);
            }
            n += in.readMapEnd();
            if (matches)
                value = std::move(map);
            return matches;
        }
    }
    return false;
}

template <class P>
uint32_t ReadStruct(P& in, const IdlProtocol& protocol, const IdlStruct& s, Json& value) {
    Detail::InputDepth<P> depth(in);
    // Starts from an empty object, so nothing of the earlier value, defaults included, remains for
    // fields the input does not carry.
    value = Json::object();
    uint32_t n = 0;
    std::string name;
    TType type;
    int16_t id;
    n += in.readStructBegin(name);
    while (true) {
        // Fields are matched by id alone and the name filled in here is not used, so renaming a
        // field in the .thrift file does not change which bytes it accepts.
        n += in.readFieldBegin(name, type, id);
        if (type == apache::thrift::protocol::T_STOP)
            break;
        // The fields are in id order; a body may name many fields many times.
        auto found =
            std::lower_bound(s.fields.begin(), s.fields.end(), id,
                             [](const IdlField& f, int16_t wanted) { return f.id < wanted; });
        const IdlField* field = found != s.fields.end() && found->id == id ? &*found : nullptr;
        // An unknown id or an unexpected wire type is skipped rather than refused, which lets
        // records from a different revision of the struct be read. If a field occurs more than
        // once, the last one that matches is kept.
        if (!field || type != WireTypeOf(field->type)) {
            n += Detail::Skip(in, type);
        } else {
            Json item;
            if (ReadValue(in, protocol, field->type, item, n))
                value[field->name] = std::move(item);
        }
        n += in.readFieldEnd();
    }
    n += in.readStructEnd();
    // Runs after the stop marker because fields may come in any order. A required field that was
    // skipped for its type counts as missing too.
    for (const IdlField& f : s.fields) {
        if (f.required && !value.contains(f.name))
            Detail::ThrowMissingField(s.name.c_str(), f.name.c_str());
    }
    return n;
}

// ---- text

void AppendText(std::string& text, const IdlProtocol& protocol, const IdlType& type,
                const Json& value);

void AppendStructText(std::string& text, const IdlProtocol& protocol, const IdlStruct& s,
                      const Json& value) {
    text += s.name + "(";
    bool first = true;
    // Follows the description's field order, not the alphabetical order of the JSON object, and
    // leaves absent fields out.
    for (const IdlField& f : s.fields) {
        auto found = value.find(f.name);
        if (found == value.end())
            continue;
        text += first ? "" : ", ";
        first = false;
        text += f.name + ": ";
        if (f.secret)
            text += "***";
        else
            AppendText(text, protocol, f.type, *found);
    }
    text += ")";
}

void AppendText(std::string& text, const IdlProtocol& protocol, const IdlType& type,
                const Json& value) {
    if (type.kind == Kind::Struct) {
        AppendStructText(text, protocol, *protocol.FindStruct(type.name), value);
    } else if (type.kind == Kind::String || type.kind == Kind::Binary) {
        text += value.get<std::string>();
    } else {
        // Strings inside containers may hold bytes that are not UTF-8, on which dump throws by
        // default. The replace handler substitutes them, so making the text does not fail for such
        // data.
        text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

// `protocol` must not be null. The description is a pointer into the protocol, and the shared
// ownership keeps it valid for the record's life. The member order matters: _protocol is declared
// before _description, so it is set by the time FindStruct is called through it.
IdlRecord::IdlRecord(std::shared_ptr<const IdlProtocol> protocol, const std::string& name)
    : _protocol(std::move(protocol)),
      _description(_protocol->FindStruct(name)),
      _value(Json::object()) {
    if (!_description)
        throw Vorn::ArgumentException("The protocol has no record '" + name + "'", "name");
    for (const IdlField& f : _description->fields) {
        if (f.defaultValue)
            _value[f.name] = DefaultJson(*_protocol, f.type, *f.defaultValue);
    }
}

// The new object is completed before the assignment, so input that is refused leaves the previous
// value as it was.
void IdlRecord::SetValue(const nlohmann::json& value) {
    _value = NormalizeStruct(*_protocol, *_description, value, "", 0);
}

uint32_t IdlRecord::Read(apache::thrift::protocol::TProtocol* iprot) {
    return ReadStruct(*iprot, *_protocol, *_description, _value);
}

uint32_t IdlRecord::Write(apache::thrift::protocol::TProtocol* oprot) const {
    return WriteStruct(*oprot, *_protocol, *_description, _value);
}

uint32_t IdlRecord::Read(BinaryReader& in) {
    return ReadStruct(in, *_protocol, *_description, _value);
}

uint32_t IdlRecord::Write(BinaryWriter& out) const {
    return WriteStruct(out, *_protocol, *_description, _value);
}

std::string IdlRecord::ToString() const {
    std::string text;
    AppendStructText(text, *_protocol, *_description, _value);
    return text;
}

// Compares struct names rather than description pointers, so records made from separately loaded
// protocols can be equal. A record of another class fails the cast and is unequal. An absent field
// differs from one present with its default value.
bool IdlRecord::Equals(const MessageRecord& other) const {
    const auto* record = dynamic_cast<const IdlRecord*>(&other);
    return record && record->_description->name == _description->name && record->_value == _value;
}

}  // namespace GameNetwork::Message
