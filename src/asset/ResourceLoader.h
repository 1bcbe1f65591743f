#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asset/AssetManagerSetting.h"
#include "asset/IResourceCollector.h"
#include "asset/IResourceLoader.h"
#include "asset/OrderedDictionary.h"

namespace Engine {
class AsyncOperation;
}

namespace Vorn {
class VornCore;
}

namespace Vorn::Framework::Asset {

class ResourceAssetLoadTask;

// The loader over the engine's built-in resources: one cached handle per path,
// one task per pending path with every requester's callback, at most
// MaxLoadingNum (+1, see LoadAssetAsync) engine loads in flight, and a collector
// that forgets uncounted handles every 30th frame. Its per-frame update runs
// from the hub's update list. A scene load that cannot start completes in the
// next frame as (true, 0.0); an unload of a scene still loading ends that load
// the same way and unloads the scene once it is built. Main thread only.
class ResourceLoader : public IResourceLoader {
public:
    explicit ResourceLoader(ResourceLoaderSetting setting);
    ~ResourceLoader() override;

    std::shared_ptr<IAssetRef> LoadAsset(const std::string& path,
                                         const Engine::Type& type) override;
    void LoadAssetAsync(const std::string& path, const Engine::Type& type,
                        AssetLoadCallback callback, std::any param) override;
    // The same as LoadAssetAsync: this loader has no priorities.
    void LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                         AssetLoadCallback callback, std::any param) override;
    void LoadScene(const std::string& path, Engine::LoadSceneMode mode) override;
    void LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                        SceneLoadCallback callback, std::any param) override;
    void UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                          std::any param) override;
    void UnloadAsset() override;

    // The per-frame step: finished tasks, refilling from the queue, the collector.
    void Update();

    const ResourceLoaderSetting& setting() const { return _setting; }
    std::int32_t parallelLoadCount() const { return _parallelLoadCount; }
    std::size_t queuedCount() const { return _assetToLoadTaskQueue.size(); }
    std::size_t taskCount() const { return _assetLoadTaskDict.Count(); }
    bool IsCached(const std::string& path) const { return _cachedAssetDict.ContainsKey(path); }

    // A scene load in flight, by scene name; `superseded` once an unload of
    // the scene came after it.
    struct SceneLoading {
        std::shared_ptr<Engine::AsyncOperation> operation;
        bool superseded;
    };

private:
    std::string SceneName(const std::string& path) const;
    void CheckTasks();

    ResourceAssetCache _cachedAssetDict;
    OrderedDictionary<std::string, std::shared_ptr<ResourceAssetLoadTask>> _assetLoadTaskDict;
    std::deque<std::shared_ptr<ResourceAssetLoadTask>> _assetToLoadTaskQueue;
    std::int32_t _parallelLoadCount = 0;
    std::unique_ptr<IResourceCollector> _resourceCollector;
    ResourceLoaderSetting _setting;
    std::vector<std::shared_ptr<ResourceAssetLoadTask>> _tempTaskList;
    std::map<std::string, std::shared_ptr<SceneLoading>> _sceneLoads;
    std::weak_ptr<VornCore> _hub;  // to leave its list if this loader goes first
};

}  // namespace Vorn::Framework::Asset
