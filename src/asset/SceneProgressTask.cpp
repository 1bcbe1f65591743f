/*
 * Follows scene operations frame by frame as coroutines that report to a callback. Arguments are
 * taken by value because the coroutine keeps them across frames, after the caller has returned.
 */
#include "asset/SceneProgressTask.h"

#include "engine/content/AsyncOperation.h"
#include "engine/content/SceneManager.h"

namespace Vorn::Framework::Asset {

Engine::Coroutine SceneProgressTask(std::shared_ptr<Engine::AsyncOperation> operation,
                                    SceneLoadCallback callback, std::any param) {
    for (;;) {
        if (operation->isDone()) {
            if (callback)
                callback(true, operation->progress(), param);
            co_return;
        }
        if (callback)
            callback(false, operation->progress(), param);
        co_await Engine::NextFrame{};
    }
}

Engine::Coroutine SceneUnloadTask(std::shared_ptr<Engine::AsyncOperation> pendingLoad,
                                  std::string sceneName, SceneLoadCallback callback,
                                  std::any param) {
    // Progress stays at 0.0 during the wait because the unload itself has not begun; a null load
    // skips the wait.
    while (pendingLoad && !pendingLoad->isDone()) {
        if (callback)
            callback(false, 0.0f, param);
        co_await Engine::NextFrame{};
    }
    auto operation = Engine::SceneManager::UnloadSceneAsync(sceneName);
    if (!operation) {
        if (callback)
            callback(true, 1.0f, param);
        co_return;
    }
    // Moved on, as this coroutine reports nothing more itself.
    co_await SceneProgressTask(std::move(operation), std::move(callback), std::move(param));
}

Engine::Coroutine SceneFailedTask(SceneLoadCallback callback, std::any param) {
    // Waiting first keeps the callback out of the call that started the task.
    co_await Engine::NextFrame{};
    if (callback)
        callback(true, 0.0f, param);
}

}  // namespace Vorn::Framework::Asset
