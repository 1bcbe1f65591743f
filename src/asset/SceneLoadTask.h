#pragma once

#include <any>
#include <memory>
#include <string>

#include "asset/IResourceLoader.h"
#include "asset/LoadStep.h"

namespace Engine {
class AsyncOperation;
}

namespace Vorn::Framework::Asset {

class AssetBundleLoadTask;
class BundleRef;

// One asynchronous scene load of the bundle loader: its bundle first (progress
// 0 to 0.5), then the engine's scene load (0.5 to 1). Main thread only.
class SceneLoadTask {
public:
    // `bundleLoadTask` is null when the scene's bundle is loaded already.
    SceneLoadTask(std::string sceneName, Engine::LoadSceneMode loadMode, std::any param,
                  std::shared_ptr<AssetBundleLoadTask> bundleLoadTask, SceneLoadCallback callback,
                  std::shared_ptr<BundleRef> bundleRef);

    // One frame's step; reports (false, progress) while not finished.
    void Step();
    bool IsDone() const { return _step == LoadStep::Finish; }
    // The engine found no such scene: the load cannot go on.
    bool Failed() const { return _failed; }
    void CallCallback(bool done, float progress) const;
    LoadStep step() const { return _step; }
    // The engine's scene load once started, else null.
    const std::shared_ptr<Engine::AsyncOperation>& loadOperation() const { return _loadOperation; }
    const std::shared_ptr<BundleRef>& bundleRef() const { return _bundleRef; }

private:
    SceneLoadCallback _callback;
    std::shared_ptr<BundleRef> _bundleRef;
    LoadStep _step = LoadStep::WaitingBundle;
    std::shared_ptr<AssetBundleLoadTask> _bundleLoadTask;
    std::string _sceneName;
    std::shared_ptr<Engine::AsyncOperation> _loadOperation;
    Engine::LoadSceneMode _loadMode;
    std::any _param;
    bool _failed = false;
};

}  // namespace Vorn::Framework::Asset
