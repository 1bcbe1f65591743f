/*
 * Opens one bundle file through an engine request started at construction and reports when the
 * bundles it depends on are ready. IsDone walks the dependency links and asks each task met
 * whether its request has finished, either polling it or completing it on the spot. Progress
 * follows the same links recursively, with the current chain as its guard against cycles.
 */
#include "asset/AssetBundleLoadTask.h"

#include <algorithm>

#include "asset/AssetBundleUtils.h"
#include "core/VornException.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundle.h"

namespace Vorn::Framework::Asset {

AssetBundleLoadTask::AssetBundleLoadTask(std::string bundleName)
    : _bundleName(std::move(bundleName)) {
    const std::string& path = AssetBundleUtils::GetAssetBundlePath(_bundleName);
    if (path.empty())
        throw VornException("AssetBundleLoader:No Exits \"" + _bundleName + "\"");
    _createRequest = Engine::AssetBundle::LoadFromFileAsync(path);
}

bool AssetBundleLoadTask::RequestFinished(bool completeNow) {
    if (_bundleIsDone || _isDone)
        return true;
    if (completeNow) {
        // Asking for the bundle completes the request at once, so the result is not needed here.
        _createRequest->assetBundle();
    } else if (!_createRequest->isDone()) {
        return false;
    }
    _bundleIsDone = true;
    return true;
}

bool AssetBundleLoadTask::IsDone() {
    if (_isDone)
        return true;
    try {
        // The dependency closure, depth first, without the task itself; walked
        // with a stack of its own (outside manifests can make long chains).
        _taskDict.Clear();
        std::vector<std::pair<const AssetBundleLoadTask*, std::size_t>> stack{{this, 0}};
        while (!stack.empty()) {
            auto& [task, next] = stack.back();
            if (next >= task->_depLoadTask.size()) {
                stack.pop_back();
                continue;
            }
            // The pointer is taken and the index advanced before the push below, which may move
            // the stack's storage and leave task and next dangling.
            AssetBundleLoadTask* dependency = task->_depLoadTask[next++].get();
            if (dependency == this || _taskDict.ContainsKey(dependency->_bundleName))
                continue;
            _taskDict.Add(dependency->_bundleName, dependency);
            stack.emplace_back(dependency, 0);
        }
        for (const auto& [name, task] : _taskDict) {
            if (!task->RequestFinished(_checkDoneByAssetBundle))
                return false;
        }
        _taskDict.Clear();
        _isDone = true;
        return true;
    } catch (const std::exception& e) {
        // A task that threw counts as done, so the loader stops polling it and its waiting
        // requests can go on.
        Engine::Debug::LogError("AssetBundleLoadTask IsDone " + _bundleName);
        Engine::Debug::LogException(e);
        _taskDict.Clear();
        _isDone = true;
        return true;
    }
}

float AssetBundleLoadTask::LoadProgress() const {
    std::vector<const AssetBundleLoadTask*> path;
    return LoadProgress(path);
}

float AssetBundleLoadTask::LoadProgress(std::vector<const AssetBundleLoadTask*>& path) const {
    float own = _createRequest ? _createRequest->progress() : 1.0f;
    if (std::find(path.begin(), path.end(), this) != path.end())
        return own;
    // Only the current chain is held, so a dependency shared by two branches counts in both.
    path.push_back(this);
    float sum = own;
    for (const auto& dependency : _depLoadTask)
        sum += dependency->LoadProgress(path);
    path.pop_back();
    // With its own request at 0.5 and two leaf dependencies at 1.0 and 0.0, the result is 1.5 / 3
    // = 0.5.
    return sum / static_cast<float>(_depLoadTask.size() + 1);
}

std::shared_ptr<Engine::AssetBundle> AssetBundleLoadTask::AssetBundle() const {
    return _createRequest ? _createRequest->assetBundle() : nullptr;
}

}  // namespace Vorn::Framework::Asset
