#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/ISetting.h"
#include "settings/SettingSerializer.h"

// The script host's settings: extra search patterns, bytecode mode, and the
// configuration and protocol script patterns. Ships inside the app; the script
// host reads it at start. Main thread only.
namespace Vorn::Core {

enum class LuaEncrypt : std::int32_t { None = 1, Bytecode = 2 };

class VornSetting final : public ISetting {
public:
    static constexpr std::string_view FULL_NAME = "Vorn.Core.VornSetting";
    static constexpr std::array<DrawableMemberAttribute, 3> DRAWABLE_MEMBERS = {{
        {"_luaSearchPaths", "Lua Search Paths", DrawerPencilType::PathPencil},
        {"_luaConfigPath", "Lua Config Path", DrawerPencilType::StringPencil},
        {"_luaThriftPath", "Lua Thrift Path", DrawerPencilType::StringPencil},
    }};

    // A record with the stored content; not yet initialised.
    static std::shared_ptr<VornSetting> FromData(const VornSettingData& data);
    // Raises FormatException or InvalidCastException for a bad file.
    static std::shared_ptr<VornSetting> Deserialize(std::span<const std::uint8_t> bytes);
    VornSettingData ToData() const;
    std::vector<std::uint8_t> Serialize() const override;

    void Initialize() override;
    std::string_view FullTypeName() const override { return FULL_NAME; }

    LuaEncrypt luaEncrypt = LuaEncrypt::None;
    const std::optional<std::string>& luaConfigPath() const { return _luaConfigPath; }
    const std::optional<std::string>& luaThriftPath() const { return _luaThriftPath; }

    // Absent until Initialize.
    const std::shared_ptr<ObservableStringList>& GetSearchPaths() const { return _luaSearchPaths; }
    // The folders of every search pattern: the list's, then the configuration's
    // and the protocol's when set.
    void InitAllSearchPaths();
    const std::optional<std::vector<std::optional<std::string>>>& GetAllSearchPaths() const {
        return _allSearchPaths;
    }
    // Drops the first "/?.lua", leaving the pattern's folder.
    static std::string _AdjustPath(std::string_view path);

private:
    // The editor's writes: store and mark the record dirty.
    void SetluaConfigPath(std::optional<std::string> value);
    void SetluaThriftPath(std::optional<std::string> value);

    std::shared_ptr<ObservableStringList> _luaSearchPaths;
    std::optional<std::string> _luaConfigPath;
    std::optional<std::string> _luaThriftPath;
    std::optional<std::vector<std::optional<std::string>>> _allSearchPaths;
};

}  // namespace Vorn::Core
