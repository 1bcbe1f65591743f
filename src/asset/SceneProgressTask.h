#pragma once

#include <any>
#include <memory>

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

}  // namespace Vorn::Framework::Asset
