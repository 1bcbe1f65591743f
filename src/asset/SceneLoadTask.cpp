/*
 * Carries one scene load through its steps: each Step waits for the bundle or watches the engine's
 * load, and reports their progress as two halves of one value.
 */
#include "asset/SceneLoadTask.h"

#include "asset/AssetBundleLoadTask.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/SceneManager.h"

namespace Vorn::Framework::Asset {

SceneLoadTask::SceneLoadTask(std::string sceneName, Engine::LoadSceneMode loadMode, std::any param,
                             std::shared_ptr<AssetBundleLoadTask> bundleLoadTask,
                             SceneLoadCallback callback, std::shared_ptr<BundleRef> bundleRef)
    : _callback(std::move(callback)),
      _bundleRef(std::move(bundleRef)),
      _bundleLoadTask(std::move(bundleLoadTask)),
      _sceneName(std::move(sceneName)),
      _loadMode(loadMode),
      _param(std::move(param)) {}

void SceneLoadTask::CallCallback(bool done, float progress) const {
    if (_callback)
        _callback(done, progress, _param);
}

void SceneLoadTask::Step() {
    if (_step == LoadStep::WaitingBundle) {
        // A bundle at 0.6 reports 0.3; without a bundle task the 1.0 gives 0.5 at once, where the
        // second half begins.
        CallCallback(false, 0.5f * (_bundleLoadTask ? _bundleLoadTask->LoadProgress() : 1.0f));
        if (!_bundleLoadTask || _bundleLoadTask->IsDone()) {
            _step = LoadStep::LoadingScene;
            _loadOperation = Engine::SceneManager::LoadSceneAsync(_sceneName, _loadMode);
            if (!_loadOperation) {
                // Finish makes IsDone true for a failure too, so Failed has to be asked as well.
                _failed = true;
                _step = LoadStep::Finish;
            }
        }
        return;
    }
    if (_step == LoadStep::LoadingScene) {
        if (_loadOperation->isDone()) {
            // No report here: Step only ever sends done as false.
            _step = LoadStep::Finish;
        } else {
            CallCallback(false, 0.5f + 0.5f * _loadOperation->progress());
        }
    }
}

}  // namespace Vorn::Framework::Asset
