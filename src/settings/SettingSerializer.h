#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The stored content of the two setting records and its MS-NRBF form: the object
// graph the platform's binary formatter writes for them. SettingManager, the
// records and `vorn setting` go through here. Any thread.
namespace Vorn::Core {

// A list of strings as stored: absent as a whole or per entry.
using StoredStringList = std::optional<std::vector<std::optional<std::string>>>;

struct VornSettingData {
    StoredStringList luaSearchPaths;           // `_luaSearchPaths` (an observable list)
    std::int32_t luaEncrypt = 1;               // `luaEncrypt`, LuaEncrypt.None
    std::optional<std::string> luaConfigPath;  // `_luaConfigPath`
    std::optional<std::string> luaThriftPath;  // `_luaThriftPath`
    StoredStringList allSearchPaths;           // `_allSearchPaths` (a plain list)
    bool operator==(const VornSettingData&) const = default;
};

struct VFileSettingData {
    StoredStringList includeBuildPaths;  // `m_listCustomIncludeBuildPath`
    StoredStringList excludeBuildPaths;  // `m_listCustomExcludeBuildPath`
    bool operator==(const VFileSettingData&) const = default;
};

using SettingData = std::variant<VornSettingData, VFileSettingData>;

class SettingSerializer {
public:
    // Namespace and library the records are written with, as the setting files
    // of the game's tooling have them.
    static constexpr std::string_view RECORD_NAMESPACE = "Vorn.Core";
    static constexpr std::string_view RECORD_LIBRARY =
        "Gen, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    // Reads whichever record the stream's root is. A stream that is not MS-NRBF,
    // or whose members have the wrong shape, raises FormatException; a root that
    // is no setting record raises InvalidCastException.
    static SettingData Read(std::span<const std::uint8_t> bytes);
    // The same, for a root that must be the given record.
    static VornSettingData ReadVornSetting(std::span<const std::uint8_t> bytes);
    static VFileSettingData ReadVFileSetting(std::span<const std::uint8_t> bytes);

    static std::vector<std::uint8_t> Write(const VornSettingData& data);
    static std::vector<std::uint8_t> Write(const VFileSettingData& data);
    static std::vector<std::uint8_t> Write(const SettingData& data);

    // "VornSetting" or "VFileSetting".
    static std::string_view RecordName(const SettingData& data);
};

}  // namespace Vorn::Core
