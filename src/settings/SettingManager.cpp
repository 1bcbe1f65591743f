/*
 * Keeps the registered setting types, the cached record of each and the records with unsaved
 * changes, all in one static registry that the methods share without locking. A type has to be
 * registered before its records can be marked, queried or saved, and the lookup goes by the
 * record's dynamic type. SetDirty enters a record once in the dirty collections, and Save writes
 * only if it finds it there. Reload swaps a cached record for one read from its file, while Reset
 * drops the records but keeps the registrations.
 */
#include "settings/SettingManager.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "core/VornException.h"
#include "filesystem/VFileSystem.h"
#include "settings/VFileSetting.h"
#include "settings/VornSetting.h"

namespace Vorn::Core {

using FileSystem::VFileSystem;

namespace {

struct Registry {
    std::unordered_map<std::type_index, std::string> m_dictionaryType2Path;
    std::unordered_map<std::type_index, std::string> typeNames;
    std::unordered_map<std::type_index, std::shared_ptr<ISetting>> _dictionaryType2Setting;
    std::unordered_map<std::type_index, bool> _dictionaryExcludeWithBuild;
    std::unordered_map<std::type_index,
                       std::function<std::shared_ptr<ISetting>(std::span<const std::uint8_t>)>>
        readers;
    // The list owns the dirty records and the map answers lookups by address. The two must change
    // together: the ownership keeps an address in the map from being reused by another record.
    std::vector<std::shared_ptr<ISetting>> _listDirtySetting;
    std::unordered_map<const ISetting*, bool> _dictionaryDirtySetting;
};

// The two records every run knows, registered before first use whatever the
// order of static initialisation.
Registry MakeRegistry() {
    Registry registry;
    registry.m_dictionaryType2Path[typeid(VornSetting)] = "VornSetting/VornSetting";
    registry.typeNames[typeid(VornSetting)] = std::string(VornSetting::FULL_NAME);
    registry.m_dictionaryType2Path[typeid(VFileSetting)] = "VornSetting/VFileSetting";
    registry.typeNames[typeid(VFileSetting)] = std::string(VFileSetting::FULL_NAME);
    // Only the presence of the key counts, so a type that is built with has no entry at all.
    registry._dictionaryExcludeWithBuild[typeid(VFileSetting)] = true;
    registry.readers[typeid(VornSetting)] = [](std::span<const std::uint8_t> bytes) {
        return std::static_pointer_cast<ISetting>(VornSetting::Deserialize(bytes));
    };
    registry.readers[typeid(VFileSetting)] = [](std::span<const std::uint8_t> bytes) {
        return std::static_pointer_cast<ISetting>(VFileSetting::Deserialize(bytes));
    };
    return registry;
}

Registry& State() {
    // Built on the first call, so code running during static initialisation can already register
    // types.
    static Registry registry = MakeRegistry();
    return registry;
}

[[noreturn]] void NotRegistered(std::string_view fullName) {
    throw VornException("Setting '" + std::string(fullName) + "' hasn't been registered.");
}

}  // namespace

void SettingManager::_Register(std::type_index type, std::string_view fullName,
                               const std::string& filePath, bool buildWith, Reader reader) {
    Registry& state = State();
    // The path entry decides whether a type is registered. A duplicate throws before the other
    // maps are touched, so the first registration stays whole; this also covers the two types from
    // MakeRegistry.
    if (!state.m_dictionaryType2Path.emplace(type, filePath).second) {
        throw DuplicateKeyException(std::string(fullName));
    }
    state.typeNames[type] = std::string(fullName);
    state.readers[type] = std::move(reader);
    if (!buildWith)
        state._dictionaryExcludeWithBuild[type] = true;
}

void SettingManager::_Unregister(std::type_index type) {
    Registry& state = State();
    state.m_dictionaryType2Path.erase(type);
    state.typeNames.erase(type);
    state._dictionaryExcludeWithBuild.erase(type);
    state.readers.erase(type);
    state._dictionaryType2Setting.erase(type);
    // Dirty records of the type go as well, since a later Save of one would find no path.
    std::erase_if(state._listDirtySetting, [&](const std::shared_ptr<ISetting>& setting) {
        if (std::type_index(typeid(*setting)) != type)
            return false;
        // The map entry is erased while the list still holds the record, so the pointer is valid
        // here.
        state._dictionaryDirtySetting.erase(setting.get());
        return true;
    });
}

// Returns a reference into the map, which stays valid until the type is unregistered; adding other
// types does not move it.
const std::string& SettingManager::_Path(std::type_index type, std::string_view fullName) {
    auto& paths = State().m_dictionaryType2Path;
    auto it = paths.find(type);
    if (it == paths.end())
        NotRegistered(fullName);
    return it->second;
}

// An unregistered type gives false, not an exception. Of the types from MakeRegistry, VornSetting
// gives true and VFileSetting false.
bool SettingManager::IsBuildWith(std::type_index type) {
    const Registry& state = State();
    return state.m_dictionaryType2Path.count(type) != 0 &&
           state._dictionaryExcludeWithBuild.count(type) == 0;
}

// Null means that nothing is cached for the type, whether or not it is registered.
std::shared_ptr<ISetting> SettingManager::_Cached(std::type_index type) {
    auto& cache = State()._dictionaryType2Setting;
    auto it = cache.find(type);
    return it == cache.end() ? nullptr : it->second;
}

void SettingManager::_Cache(std::type_index type, std::shared_ptr<ISetting> setting) {
    State()._dictionaryType2Setting[type] = std::move(setting);
}

// A missing file gives nullopt, which differs from an existing empty file.
std::optional<std::vector<std::uint8_t>> SettingManager::_ReadIfExists(
    const std::string& filePath) {
    if (!VFileSystem::ExistsFile(filePath))
        return std::nullopt;
    return VFileSystem::ReadAllBytes(filePath);
}

bool SettingManager::_ContainsDirty(const ISetting* setting) {
    return State()._dictionaryDirtySetting.count(setting) != 0;
}

// Does not look for duplicates; SetDirty checks first, so a record is listed once however often it
// changes.
void SettingManager::_AddToDirty(const std::shared_ptr<ISetting>& setting) {
    State()._listDirtySetting.push_back(setting);
    State()._dictionaryDirtySetting[setting.get()] = true;
}

void SettingManager::SetDirty(const std::shared_ptr<ISetting>& setting) {
    if (!setting)
        throw ArgumentNullException("setting");
    // Called only for its exception: a record of an unregistered type has no file to be saved to.
    _Path(typeid(*setting), setting->FullTypeName());
    if (!_ContainsDirty(setting.get()))
        _AddToDirty(setting);
}

bool SettingManager::IsDirty(const std::shared_ptr<ISetting>& setting) {
    if (!setting)
        throw ArgumentNullException("setting");
    _Path(typeid(*setting), setting->FullTypeName());
    return _ContainsDirty(setting.get());
}

void SettingManager::Save(const std::shared_ptr<ISetting>& setting) {
    if (!setting)
        throw ArgumentNullException("setting");
    const std::string& path = _Path(typeid(*setting), setting->FullTypeName());
    // A record without unsaved changes is left alone, with no error and no write.
    if (_ContainsDirty(setting.get()))
        _Save(*setting, path);
}

void SettingManager::_Save(const ISetting& setting, const std::string& path) {
    // The record written is the one cached for the type, which callers may rely
    // on when they save through an older copy.
    std::shared_ptr<ISetting> cached = _Cached(typeid(setting));
    // Reached when a record was marked dirty but its type has no cache entry, for example one
    // marked after a Reset.
    if (!cached)
        throw KeyNotFoundException();
    // The whole file is replaced at once: no tail of a longer old record stays
    // behind, and a failed write leaves the old file.
    VFileSystem::WriteAllBytes(path, cached->Serialize());
}

// False means only that no type is registered for the path. True does not promise a new record:
// with nothing cached or no file present, everything stays as it was.
bool SettingManager::Reload(const std::string& filePath) {
    Registry& state = State();
    auto registered =
        std::find_if(state.m_dictionaryType2Path.begin(), state.m_dictionaryType2Path.end(),
                     [&](const auto& entry) { return entry.second == filePath; });
    if (registered == state.m_dictionaryType2Path.end())
        return false;
    std::type_index type = registered->first;
    auto cached = _Cached(type);
    if (!cached)
        return true;
    auto bytes = _ReadIfExists(filePath);
    if (!bytes)
        return true;
    // The new record is read and initialised before any shared state changes, so an exception here
    // leaves the old one cached with its dirty mark.
    std::shared_ptr<ISetting> setting = state.readers.at(type)(*bytes);
    setting->Initialize();
    // The old record's unsaved changes went with the file it came from.
    std::erase_if(state._listDirtySetting, [&](const auto& dirty) { return dirty == cached; });
    // The local cached still holds the old record, so its address is valid for the erase even
    // though the list has let go of it.
    state._dictionaryDirtySetting.erase(cached.get());
    _Cache(type, std::move(setting));
    return true;
}

// Unsaved changes are dropped without being written. Callers may still hold old records, but those
// are no longer cached or counted as dirty.
void SettingManager::Reset() {
    Registry& state = State();
    state._dictionaryType2Setting.clear();
    state._listDirtySetting.clear();
    state._dictionaryDirtySetting.clear();
}

}  // namespace Vorn::Core
