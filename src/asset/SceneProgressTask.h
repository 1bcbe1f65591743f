#pragma once

#include <any>
#include <memory>
#include <string>

#include "asset/IResourceLoader.h"
#include "engine/Coroutine.h"

namespace Engine {
class AsyncOperation;
}

namespace Vorn::Framework::Asset {

// The resumable task that reports a scene operation's progress to a callback:
// each step, the first at once, calls (false, progress, param) and waits a
// frame, until the operation is done and it calls (true, progress, param). An
// absent callback is skipped. Runs on the hub.
Engine::Coroutine SceneProgressTask(std::shared_ptr<Engine::AsyncOperation> operation,
                                    SceneLoadCallback callback, std::any param);

// The unload of a scene whose load is still in flight: the engine builds the
// scene when `pendingLoad` finishes, so the unload is asked for then, and its
// progress reported as SceneProgressTask does. When the engine has no scene
// to unload it calls (true, 1.0, param) at once. Runs on the hub.
Engine::Coroutine SceneUnloadTask(std::shared_ptr<Engine::AsyncOperation> pendingLoad,
                                  std::string sceneName, SceneLoadCallback callback,
                                  std::any param);

// A scene load that cannot start (no such scene, or its bundle holds none)
// completes in the next frame as failed: (true, 0.0, param). A load that
// succeeds always ends with progress 1.0.
Engine::Coroutine SceneFailedTask(SceneLoadCallback callback, std::any param);

}  // namespace Vorn::Framework::Asset
