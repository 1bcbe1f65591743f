/*
 * Converts the script settings to and from their stored form and derives the folder list from the
 * script patterns. Changes reach the manager's dirty mark by two routes: an observer that
 * Initialize puts on the search path list, and the two setters, which mark the record themselves.
 */
#include "settings/VornSetting.h"

#include "settings/SettingManager.h"

namespace Vorn::Core {

std::shared_ptr<VornSetting> VornSetting::FromData(const VornSettingData& data) {
    auto setting = std::make_shared<VornSetting>();
    if (data.luaSearchPaths)
        setting->_luaSearchPaths = std::make_shared<ObservableStringList>(*data.luaSearchPaths);
    // The number is not checked against the enumerators, so an unknown value survives a read and
    // write unchanged.
    setting->luaEncrypt = static_cast<LuaEncrypt>(data.luaEncrypt);
    setting->_luaConfigPath = data.luaConfigPath;
    setting->_luaThriftPath = data.luaThriftPath;
    setting->_allSearchPaths = data.allSearchPaths;
    return setting;
}

std::shared_ptr<VornSetting> VornSetting::Deserialize(std::span<const std::uint8_t> bytes) {
    return FromData(SettingSerializer::ReadVornSetting(bytes));
}

VornSettingData VornSetting::ToData() const {
    VornSettingData data;
    if (_luaSearchPaths)
        data.luaSearchPaths = ItemsOf(*_luaSearchPaths);
    data.luaEncrypt = static_cast<std::int32_t>(luaEncrypt);
    data.luaConfigPath = _luaConfigPath;
    data.luaThriftPath = _luaThriftPath;
    data.allSearchPaths = _allSearchPaths;
    return data;
}

std::vector<std::uint8_t> VornSetting::Serialize() const {
    return SettingSerializer::Write(ToData());
}

void VornSetting::Initialize() {
    if (!_luaSearchPaths)
        _luaSearchPaths = std::make_shared<ObservableStringList>();
    _luaSearchPaths->AddonChanged(DirtyMarker());
}

// "Lua/?.lua" becomes "Lua"; a path without the six-character pattern comes back as it was.
std::string VornSetting::_AdjustPath(std::string_view path) {
    std::string result(path);
    std::size_t at = result.find("/?.lua");
    if (at != std::string::npos)
        result.erase(at, 6);
    return result;
}

// Rebuilds the list from scratch, so it must be called again after a pattern changes. Null list
// entries are kept, while an empty configuration or protocol path is skipped: {"Lua/?.lua", null}
// with configuration "Cfg/?.lua" gives {"Lua", null, "Cfg"}.
void VornSetting::InitAllSearchPaths() {
    std::vector<std::optional<std::string>> all;
    if (_luaSearchPaths) {
        for (const auto& path : *_luaSearchPaths) {
            all.push_back(path ? std::optional<std::string>(_AdjustPath(*path)) : std::nullopt);
        }
    }
    if (_luaConfigPath && !_luaConfigPath->empty())
        all.push_back(_AdjustPath(*_luaConfigPath));
    if (_luaThriftPath && !_luaThriftPath->empty())
        all.push_back(_AdjustPath(*_luaThriftPath));
    _allSearchPaths = std::move(all);
}

// The record must be owned by a shared_ptr, as FromData's result is, or shared_from_this throws.
void VornSetting::SetluaConfigPath(std::optional<std::string> value) {
    _luaConfigPath = std::move(value);
    SettingManager::SetDirty(shared_from_this());
}

void VornSetting::SetluaThriftPath(std::optional<std::string> value) {
    _luaThriftPath = std::move(value);
    SettingManager::SetDirty(shared_from_this());
}

}  // namespace Vorn::Core
