#pragma once

#include <memory>
#include <string>
#include <vector>

#include "asset/OrderedDictionary.h"

namespace Engine {
class AssetBundle;
class AssetBundleCreateRequest;
}  // namespace Engine

namespace Vorn::Framework::Asset {

// The asynchronous opening of one bundle file, done once every dependency task
// made with it is done (its own request is read by the bundle check, which
// completes it if it still runs). Main thread only.
class AssetBundleLoadTask {
public:
    // Starts the engine's load of the bundle's file; raises VornException
    // "AssetBundleLoader:No Exits \"<name>\"" when the bundle has no path.
    explicit AssetBundleLoadTask(std::string bundleName);

    const std::string& BundleName() const { return _bundleName; }
    void AddDepTask(const std::shared_ptr<AssetBundleLoadTask>& task) {
        _depLoadTask.push_back(task);
    }
    const std::vector<std::shared_ptr<AssetBundleLoadTask>>& DepTasks() const {
        return _depLoadTask;
    }
    // Sticky once true. With checkDoneByAssetBundle set, pending dependencies
    // are completed at once instead of polled.
    bool IsDone();
    // The mean of the own request's progress and the dependency tasks'; a task
    // met again along a cycle counts with its own request only.
    float LoadProgress() const;
    // The opened bundle (completes the request at once); null when it failed.
    std::shared_ptr<Engine::AssetBundle> AssetBundle() const;
    void SetCheckDoneByAssetBundle(bool check) { _checkDoneByAssetBundle = check; }
    bool checkDoneByAssetBundle() const { return _checkDoneByAssetBundle; }
    // Drops the dependency links once the task is unregistered, so that tasks
    // of a dependency cycle do not keep each other.
    void Detach() { _depLoadTask.clear(); }

private:
    bool RequestFinished(bool completeNow);
    float LoadProgress(std::vector<const AssetBundleLoadTask*>& path) const;

    std::string _bundleName;
    std::vector<std::shared_ptr<AssetBundleLoadTask>> _depLoadTask;
    std::shared_ptr<Engine::AssetBundleCreateRequest> _createRequest;
    bool _isDone = false;
    bool _bundleIsDone = false;
    bool _checkDoneByAssetBundle = false;
    OrderedDictionary<std::string, AssetBundleLoadTask*> _taskDict;
};

}  // namespace Vorn::Framework::Asset
