#pragma once

#include <any>
#include <memory>
#include <string>

#include "asset/AssetManagerSetting.h"
#include "asset/IResourceLoader.h"
#include "asset/ObsoleteAssetAdpter.h"

namespace Engine {
class Object;
}

namespace Vorn::Framework::Asset {

class AtlasRequestHandler;

// The one entry point for loading assets and scenes. Init reads the setting
// text asset "VornAssetManagerSetting" and makes the bundle loader (default)
// or the resources loader; every call goes to that loader. The handle and
// scene calls cut a file extension first when the setting asks; the Get…
// calls and UnuseAsset pass paths unchanged. Calls before Init raise
// InvalidOperationException. Main thread only.
class AssetManager {
public:
    static constexpr const char* SETTING_ASSET_NAME = "VornAssetManagerSetting";

    // Runs once: a second call (until Reset) raises InvalidOperationException
    // and changes nothing.
    static void Init();

    static std::shared_ptr<IAssetRef> LoadAsset(const std::string& path);
    static std::shared_ptr<IAssetRef> LoadAsset(const std::string& path, const Engine::Type& type);
    static void LoadAssetAsync(const std::string& path, AssetLoadCallback callback, std::any param);
    static void LoadAssetAsync(const std::string& path, const Engine::Type& type,
                               AssetLoadCallback callback, std::any param);
    static void LoadAssetUrgent(const std::string& path, AssetLoadCallback callback,
                                std::any param);
    static void LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                                AssetLoadCallback callback, std::any param);
    static void LoadScene(const std::string& path, Engine::LoadSceneMode mode);
    static void LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                               SceneLoadCallback callback, std::any param);
    static void UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                                 std::any param);
    static void UnloadAsset();

    static std::shared_ptr<Engine::Object> GetAsset(const std::string& path);
    static std::shared_ptr<Engine::Object> GetAsset(const std::string& path,
                                                    const Engine::Type& type);
    static void GetAssetAsync(const std::string& path, ObjectLoadCallback callback, std::any param);
    static void GetAssetAsync(const std::string& path, const Engine::Type& type,
                              ObjectLoadCallback callback, std::any param);
    static void GetAssetAsyncUrgent(const std::string& path, ObjectLoadCallback callback,
                                    std::any param);
    static void GetAssetAsyncUrgent(const std::string& path, const Engine::Type& type,
                                    ObjectLoadCallback callback, std::any param);
    static void UnuseAsset(const std::shared_ptr<Engine::Object>& asset);
    static void Dump() {}

    // With removeFileExtension: everything before the path's last '.' when
    // that stands after the first character (also inside a folder name).
    static std::string TryRemoveFileExtenstion(const std::string& path);

    static const AssetManagerSetting& setting() { return _setting; }
    // The active loader, or null before Init.
    static const std::shared_ptr<IResourceLoader>& loader() { return _bundleAssetLoader; }
    static const std::shared_ptr<ObsoleteAssetAdpter>& adapter() { return _assetAdpter; }
    // Drops the loader, the adapter and the atlas handler (tests and tools
    // that start over); AssetBundleUtils keeps its maps until its own Reset.
    static void Reset();

private:
    static void InitSetting();
    static IResourceLoader& Loader();
    static ObsoleteAssetAdpter& Adapter();

    static inline std::shared_ptr<IResourceLoader> _bundleAssetLoader;
    static inline std::shared_ptr<ObsoleteAssetAdpter> _assetAdpter;
    static inline AssetManagerSetting _setting;
    static inline std::shared_ptr<AtlasRequestHandler> _atlasRequestHandler;
};

}  // namespace Vorn::Framework::Asset
