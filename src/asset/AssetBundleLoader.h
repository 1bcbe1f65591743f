#pragma once

#include <memory>
#include <string>
#include <vector>

#include "asset/AssetManagerSetting.h"
#include "asset/IBundleCollector.h"
#include "asset/IResourceLoader.h"
#include "asset/LoadStep.h"
#include "asset/OrderedDictionary.h"

namespace Vorn {
class VornCore;
}

namespace Vorn::Framework::Asset {

class AssetBundleLoadTask;
class BundleAssetLoadTask;
class BundleAssetRef;
class BundleRef;
class DefaultBundleCollector;
class SceneLoadTask;

// The default loader: assets and scenes out of the bundles of "Bundles/Android/",
// found through AssetBundleUtils' maps, shared through reference counts on
// bundles and handles, with each bundle's dependencies loaded first and held
// while it is. Pending requests move through the per-frame update (bundle
// check, asset check, scene check, then the collector); a synchronous load of
// a pending path completes the pending request inside the call. A scene load
// that cannot start completes as (true, 0.0) and lets go of its bundle; an
// unload of a scene still loading ends that load the same way and wins.
// Main thread only.
class AssetBundleLoader : public IResourceLoader {
public:
    explicit AssetBundleLoader(AssetBundleLoaderSetting setting);
    ~AssetBundleLoader() override;

    std::shared_ptr<IAssetRef> LoadAsset(const std::string& path,
                                         const Engine::Type& type) override;
    void LoadAssetAsync(const std::string& path, const Engine::Type& type,
                        AssetLoadCallback callback, std::any param) override;
    void LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                         AssetLoadCallback callback, std::any param) override;
    void LoadScene(const std::string& path, Engine::LoadSceneMode mode) override;
    void LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                        SceneLoadCallback callback, std::any param) override;
    void UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                          std::any param) override;
    void UnloadAsset() override;

    // The per-frame step.
    void Update();

    // What the loader holds, for diagnostics and tests.
    std::shared_ptr<BundleRef> CachedBundle(const std::string& name) const;
    std::shared_ptr<BundleRef> LoadingBundle(const std::string& name) const;
    std::shared_ptr<BundleAssetRef> CachedAsset(const std::string& path) const;
    std::shared_ptr<BundleAssetLoadTask> AssetTask(const std::string& path) const;
    bool HasBundleTask(const std::string& name) const {
        return _bundleLoadTaskDict.ContainsKey(name);
    }
    std::shared_ptr<AssetBundleLoadTask> BundleTask(const std::string& name) const;
    std::size_t cachedBundleCount() const { return _cachedBundleDict.Count(); }
    std::size_t loadingBundleCount() const { return _loadingBundleDict.Count(); }
    std::size_t cachedAssetCount() const { return _cachedAssetDict.Count(); }
    std::size_t assetTaskCount() const { return _assetLoadTaskDict.Count(); }
    std::size_t bundleTaskCount() const { return _bundleLoadTaskDict.Count(); }
    std::size_t sceneTaskCount() const { return _sceneLoadTaskDict.Count(); }
    std::vector<std::string> CachedBundleNames() const;

private:
    void _LoadAssetAsync(const std::string& path, const Engine::Type& type,
                         AssetLoadCallback callback, std::any param, LoadPriority priority);
    // Raises "AssetFromBundleLoader:Not Found path in ab:<path>" for a path the map lacks.
    void Resolve(const std::string& path, std::string& bundleName, std::string& assetName) const;
    std::shared_ptr<BundleRef> CreateBundleRef(const std::string& abName);
    std::shared_ptr<AssetBundleLoadTask> CreateAssetBundleTask(const std::string& abName);
    std::shared_ptr<BundleRef> LoadBundle(const std::string& abName);
    void CheckBundleTasks();
    void CheckAssetTasks();
    void CheckSceneTasks();
    void PrepareSingleSceneLoad();
    // Forgets the scene record of `path` when it is `ref`, with its hold.
    void DropSceneRecord(const std::string& path, const std::shared_ptr<BundleRef>& ref);
    void UnregisterBundleTask(const std::string& name);

    BundleCache _cachedBundleDict{512};
    BundleAssetCache _cachedAssetDict{1024};
    BundleCache _loadingBundleDict{128};
    BundleAssetCache _loadingAssetDict{256};
    OrderedDictionary<std::string, std::shared_ptr<BundleAssetLoadTask>> _assetLoadTaskDict{256};
    OrderedDictionary<std::string, std::shared_ptr<AssetBundleLoadTask>> _bundleLoadTaskDict{128};
    OrderedDictionary<std::string, std::shared_ptr<SceneLoadTask>> _sceneLoadTaskDict{2};
    OrderedDictionary<std::string, std::shared_ptr<BundleRef>> _loadedSceneBundleDict{2};
    std::shared_ptr<DefaultBundleCollector> _bundleGcStrategy;
    AssetBundleLoaderSetting _setting;
    std::vector<std::shared_ptr<BundleRef>> completeBundleList;
    std::vector<std::shared_ptr<BundleAssetRef>> completeAssetList;
    std::weak_ptr<VornCore> _hub;  // to leave its list if this loader goes first
};

}  // namespace Vorn::Framework::Asset
