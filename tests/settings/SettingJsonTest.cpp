/*
 * Checks the conversion between setting records and JSON text in both directions. Records are
 * written and read back, the type is taken from the argument or from the "type" key, and malformed
 * input must fail with an exact message. SettingData is a variant, so each test either compares
 * whole variants or looks at the alternative that came out.
 */
#include "settings/SettingJson.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

using namespace Vorn;
using namespace Vorn::Core;

TEST(SettingJson, RoundTripsBothRecords) {
    VornSettingData vorn;
    vorn.luaSearchPaths = std::vector<std::optional<std::string>>{"A/?.lua", std::nullopt};
    vorn.luaEncrypt = 2;
    vorn.luaThriftPath = "T/?.lua";
    VFileSettingData files;
    files.excludeBuildPaths = std::vector<std::optional<std::string>>{"Assets/Editor"};
    // The default record has absent lists and strings, and the first one has a null entry inside
    // its list; both kinds of absence must survive the trip.
    for (const SettingData& data :
         {SettingData{vorn}, SettingData{files}, SettingData{VornSettingData{}}}) {
        EXPECT_EQ(SettingJson::FromJson(SettingJson::ToJson(data)), data);
    }
    // An absent list is written as null and not left out, so the text shows every list the record
    // can have.
    EXPECT_EQ(SettingJson::ToJson(VFileSettingData{}),
              "{\n  \"type\": \"VFileSetting\",\n  \"m_listCustomIncludeBuildPath\": null,\n"
              "  \"m_listCustomExcludeBuildPath\": null\n}");
}

TEST(SettingJson, TypeComesFromTheOptionOrTheKey) {
    // The second argument supplies the type when the text has no "type" key. The name "Bytecode"
    // reads as the integer 2.
    auto data = SettingJson::FromJson(R"({"luaEncrypt": "Bytecode"})", "VornSetting");
    EXPECT_EQ(std::get<VornSettingData>(data).luaEncrypt, 2);
    EXPECT_TRUE(std::holds_alternative<VFileSettingData>(
        SettingJson::FromJson(R"({"type": "VFileSetting"})")));
}

TEST(SettingJson, BadInputNamesTheReason) {
    struct Row {
        const char* json;
        const char* type;
        const char* error;
    };
    // A null type means that the caller gave none. Where both sources are given and disagree, the
    // result is an error; neither of them wins.
    const Row rows[] = {
        {"{}", nullptr, "The setting JSON names no type: give \"type\" or --type."},
        {"[]", nullptr, "The setting JSON must be an object."},
        {R"({"type": "Other"})", nullptr,
         "Unknown setting type 'Other': expected VornSetting or VFileSetting."},
        {R"({"type": "VornSetting"})", "VFileSetting",
         "The JSON holds a VornSetting, not a VFileSetting."},
        {R"({"type": "VornSetting", "extra": 1})", nullptr,
         "Unknown member 'extra' of VornSetting."},
        {R"({"type": "VornSetting", "luaEncrypt": 1.5})", nullptr,
         "Member 'luaEncrypt' must be an integer, \"None\" or \"Bytecode\"."},
        {R"({"type": "VFileSetting", "m_listCustomIncludeBuildPath": [1]})", nullptr,
         "Member 'm_listCustomIncludeBuildPath' must be a list of strings or null."},
        {R"({"type": "VornSetting", "_luaThriftPath": []})", nullptr,
         "Member '_luaThriftPath' must be a string or null."},
    };
    for (const auto& row : rows) {
        try {
            SettingJson::FromJson(
                row.json, row.type ? std::optional<std::string_view>(row.type) : std::nullopt);
            ADD_FAILURE() << row.json << ": no error";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), row.error) << row.json;
        }
    }
    // Text that does not parse is checked by exception type alone, so the wording of the parser's
    // message is left open.
    EXPECT_THROW(SettingJson::FromJson("{not json"), FormatException);
}
