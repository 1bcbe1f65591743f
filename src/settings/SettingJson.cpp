/*
 * Converts setting records to JSON text and back for two record types. ToJson picks the members
 * from the variant's active type; FromJson first settles which record is meant, then reads the
 * keys one by one with a checker for each kind of value. Problems found on reading end in Bad,
 * which throws, so a caller gets a complete record or an exception. Null and an empty list stay
 * distinct in both directions.
 */
#include "settings/SettingJson.h"

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"

namespace Vorn::Core {

namespace {

using Json = nlohmann::ordered_json;

Json ListToJson(const StoredStringList& list) {
    if (!list)
        return nullptr;
    Json items = Json::array();
    // Both arms are wrapped in Json to give the conditional one type; an absent entry keeps its
    // place as null.
    for (const auto& item : *list)
        items.push_back(item ? Json(*item) : Json(nullptr));
    return items;
}

Json StringToJson(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Being noreturn, it lets the readers below end in a call to it without returning a value.
[[noreturn]] void Bad(const std::string& reason) {
    throw FormatException(reason);
}

// Null gives an absent list, while [] gives a present, empty one. Entries may be null too: ["a",
// null] yields two items, the second absent.
StoredStringList ListFromJson(const Json& value, const std::string& member) {
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array())
        Bad("Member '" + member + "' must be a list of strings or null.");
    std::vector<std::optional<std::string>> items;
    for (const auto& item : value) {
        if (item.is_null()) {
            items.emplace_back();
        } else if (item.is_string()) {
            items.emplace_back(item.get<std::string>());
        } else {
            Bad("Member '" + member + "' must be a list of strings or null.");
        }
    }
    return items;
}

std::optional<std::string> StringFromJson(const Json& value, const std::string& member) {
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        Bad("Member '" + member + "' must be a string or null.");
    return value.get<std::string>();
}

// Accepts the number that ToJson prints or one of two exact, case-sensitive names: "None" gives 1
// and "Bytecode" gives 2. Another string, a fraction such as 1.5 or a null falls through to the
// error at the end.
std::int32_t EncryptFromJson(const Json& value) {
    if (value.is_string()) {
        if (value == "None")
            return 1;
        if (value == "Bytecode")
            return 2;
    } else if (value.is_number_integer()) {
        // Read as 64 bits before the range test, so 2147483648 is refused instead of being
        // narrowed to a negative number.
        auto number = value.get<std::int64_t>();
        if (number >= INT32_MIN && number <= INT32_MAX)
            return static_cast<std::int32_t>(number);
    }
    Bad("Member 'luaEncrypt' must be an integer, \"None\" or \"Bytecode\".");
}

}  // namespace

std::string SettingJson::ToJson(const SettingData& data) {
    // An ordered_json keeps insertion order, so "type" is printed first and the members follow in
    // the order set below.
    Json json;
    if (const auto* vorn = std::get_if<VornSettingData>(&data)) {
        json["type"] = "VornSetting";
        json["_luaSearchPaths"] = ListToJson(vorn->luaSearchPaths);
        json["luaEncrypt"] = vorn->luaEncrypt;
        json["_luaConfigPath"] = StringToJson(vorn->luaConfigPath);
        json["_luaThriftPath"] = StringToJson(vorn->luaThriftPath);
        json["_allSearchPaths"] = ListToJson(vorn->allSearchPaths);
    } else {
        const auto& files = std::get<VFileSettingData>(data);
        json["type"] = "VFileSetting";
        json["m_listCustomIncludeBuildPath"] = ListToJson(files.includeBuildPaths);
        json["m_listCustomExcludeBuildPath"] = ListToJson(files.excludeBuildPaths);
    }
    return json.dump(2);
}

SettingData SettingJson::FromJson(std::string_view text, std::optional<std::string_view> type) {
    Json json;
    try {
        // The library's parse error is turned into a FormatException, the type callers are told to
        // expect.
        json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        Bad(std::string("Invalid JSON: ") + e.what());
    }
    if (!json.is_object())
        Bad("The setting JSON must be an object.");
    std::string named;
    if (json.contains("type")) {
        if (!json["type"].is_string())
            Bad("Member 'type' must be a string.");
        named = json["type"].get<std::string>();
    }
    // The argument wins over the JSON's own "type", which may then be missing.
    std::string record = type ? std::string(*type) : named;
    if (record.empty())
        Bad("The setting JSON names no type: give \"type\" or --type.");
    // When both name a type they must agree: asking for VFileSetting with JSON that says
    // VornSetting raises an error, not a converted record.
    if (!named.empty() && named != record)
        Bad("The JSON holds a " + named + ", not a " + record + ".");
    if (record == "VornSetting") {
        // Keys missing from the JSON leave the member at the value VornSettingData starts with.
        VornSettingData data;
        for (const auto& [key, value] : json.items()) {
            // Already handled above; without this skip it would be refused as an unknown member.
            if (key == "type")
                continue;
            if (key == "_luaSearchPaths") {
                data.luaSearchPaths = ListFromJson(value, key);
            } else if (key == "luaEncrypt") {
                data.luaEncrypt = EncryptFromJson(value);
            } else if (key == "_luaConfigPath") {
                data.luaConfigPath = StringFromJson(value, key);
            } else if (key == "_luaThriftPath") {
                data.luaThriftPath = StringFromJson(value, key);
            } else if (key == "_allSearchPaths") {
                data.allSearchPaths = ListFromJson(value, key);
            } else {
                // Refusing unknown keys makes a misspelt member an error instead of a silently
                // lost value. A member added to ToJson therefore needs a branch here, or its
                // output could no longer be read back.
                Bad("Unknown member '" + key + "' of VornSetting.");
            }
        }
        return data;
    }
    if (record == "VFileSetting") {
        VFileSettingData data;
        for (const auto& [key, value] : json.items()) {
            if (key == "type")
                continue;
            if (key == "m_listCustomIncludeBuildPath") {
                data.includeBuildPaths = ListFromJson(value, key);
            } else if (key == "m_listCustomExcludeBuildPath") {
                data.excludeBuildPaths = ListFromJson(value, key);
            } else {
                Bad("Unknown member '" + key + "' of VFileSetting.");
            }
        }
        return data;
    }
    Bad("Unknown setting type '" + record + "': expected VornSetting or VFileSetting.");
}

}  // namespace Vorn::Core
