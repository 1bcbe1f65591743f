#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingSerializer.h"

// The JSON form of a setting record for `vorn setting`: member names as keys,
// "type" naming the record, absent members as null. What ToJson prints is valid
// input for FromJson. Any thread.
namespace Vorn::Core {

class SettingJson {
public:
    static std::string ToJson(const SettingData& data);
    // `type` ("VornSetting" or "VFileSetting"), when given, chooses the record;
    // otherwise the JSON's "type" key does. Raises FormatException with the reason.
    static SettingData FromJson(std::string_view json,
                                std::optional<std::string_view> type = std::nullopt);
};

}  // namespace Vorn::Core
