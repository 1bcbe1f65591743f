#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One .thrift file as IdlReader reads it: the subset of the Thrift IDL the
// game protocol is written in, with typedefs resolved and every named type
// checked. Plain data; any thread.
namespace GameNetwork::Message {

struct IdlType {
    enum class Kind {
        Bool,
        Byte,
        I16,
        I32,
        I64,
        Double,
        String,
        Binary,
        Enum,
        Struct,
        List,
        Set,
        Map
    };
    Kind kind = Kind::I32;
    // The enumeration or struct named, for Enum and Struct.
    std::string name;
    // The element type of a List or Set; the key and the value type of a Map.
    std::vector<IdlType> args;
};

struct IdlField {
    int16_t id = 0;
    std::string name;
    bool required = false;
    IdlType type;
    // The default value: numbers, strings, booleans, arrays (lists, sets) and
    // arrays of [key, value] pairs (maps); an enumeration value by its name.
    std::optional<nlohmann::json> defaultValue;
    // Annotated (vorn.secret = "true"): never shown in a record's text form.
    bool secret = false;
    int line = 0;
};

struct IdlStruct {
    std::string name;
    std::vector<IdlField> fields;  // in id order
    // The identifier of the native-record frame, from the i32 constant named
    // after the struct (CS_TROOP_NAME_MODIFY -> CSTroopNameModifyMsg); 0: none.
    int32_t messageId = 0;
    std::string messageIdConstant;
    int line = 0;
};

struct IdlEnum {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> members;  // in the file's order
    int line = 0;
};

struct IdlConstant {
    std::string name;
    IdlType type;
    nlohmann::json value;  // as IdlField::defaultValue
    int line = 0;
};

struct IdlDocument {
    // The file as it was named to the reader, for messages.
    std::string file;
    // language -> namespace, as declared.
    std::map<std::string, std::string> namespaces;
    // The file names of the includes, as written.
    std::vector<std::string> includes;
    std::vector<IdlEnum> enums;
    std::vector<IdlStruct> structs;  // in the file's order
    std::vector<IdlConstant> constants;

    const IdlStruct* FindStruct(const std::string& name) const;
    const IdlEnum* FindEnum(const std::string& name) const;
};

}  // namespace GameNetwork::Message
