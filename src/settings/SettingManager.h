#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "settings/ISetting.h"

// The registry of the framework's setting records: each record type has a
// virtual path, is read from it on first request (defaults when no package has
// the file), cached by type, and written back when dirty. VornSetting and
// VFileSetting are registered before first use. Main thread only; no locks.
namespace Vorn::Core {

class SettingManager {
public:
    // A second registration of T raises DuplicateKeyException.
    template <class T>
    static void Register(const std::string& filePath, bool buildWith) {
        _Register(typeid(T), T::FULL_NAME, filePath, buildWith, &_Read<T>);
    }

    // Forgets T's registration with its cached and dirty record: for tools and
    // tests that register a record type of their own for a while. Unknown types
    // are ignored.
    template <class T>
    static void Unregister() {
        _Unregister(typeid(T));
    }

    template <class T>
    static const std::string& GetSettingPath() {
        return _Path(typeid(T), T::FULL_NAME);
    }
    template <class T>
    static bool IsBuildWith() {
        return IsBuildWith(typeid(T));
    }
    static bool IsBuildWith(std::type_index type);

    // The cached record, read on first request. A bad file raises the reader's
    // error and nothing is cached.
    template <class T>
    static std::shared_ptr<T> Get() {
        const std::string& path = _Path(typeid(T), T::FULL_NAME);
        if (auto cached = _Cached(typeid(T)))
            return std::static_pointer_cast<T>(cached);
        std::shared_ptr<T> setting = _LoadSetting<T>(path);
        setting->Initialize();
        _Cache(typeid(T), setting);
        return setting;
    }

    // A fresh record with its defaults, replacing the cached one.
    template <class T>
    static std::shared_ptr<T> New() {
        _Path(typeid(T), T::FULL_NAME);
        auto setting = std::make_shared<T>();
        setting->Initialize();
        _Cache(typeid(T), setting);
        return setting;
    }

    static void SetDirty(const std::shared_ptr<ISetting>& setting);
    static bool IsDirty(const std::shared_ptr<ISetting>& setting);
    // Writes the cached record of the setting's type to its path when the
    // setting is dirty. The mark stays.
    static void Save(const std::shared_ptr<ISetting>& setting);

    // The file of a record changed (a live reload): a record of the type
    // registered at `filePath` that was read before is read again and cached
    // in place of the old one, which holders may keep; the next Get gives the
    // new one. A bad file raises the reader's error, and a missing one keeps
    // the cached record. False when no type is registered at the path.
    static bool Reload(const std::string& filePath);

    // Forgets every cached and dirty record (for tests and tools that switch
    // packages); registrations stay.
    static void Reset();

private:
    template <class T>
    static std::shared_ptr<T> _LoadSetting(const std::string& filePath) {
        auto bytes = _ReadIfExists(filePath);
        if (!bytes)
            return std::make_shared<T>();
        return T::Deserialize(*bytes);
    }

    using Reader = std::function<std::shared_ptr<ISetting>(std::span<const std::uint8_t>)>;
    template <class T>
    static std::shared_ptr<ISetting> _Read(std::span<const std::uint8_t> bytes) {
        return T::Deserialize(bytes);
    }

    static void _Register(std::type_index type, std::string_view fullName,
                          const std::string& filePath, bool buildWith, Reader reader);
    static void _Unregister(std::type_index type);
    static const std::string& _Path(std::type_index type, std::string_view fullName);
    static std::shared_ptr<ISetting> _Cached(std::type_index type);
    static void _Cache(std::type_index type, std::shared_ptr<ISetting> setting);
    static std::optional<std::vector<std::uint8_t>> _ReadIfExists(const std::string& filePath);
    static void _Save(const ISetting& setting, const std::string& path);
    static bool _ContainsDirty(const ISetting* setting);
    static void _AddToDirty(const std::shared_ptr<ISetting>& setting);
};

}  // namespace Vorn::Core
