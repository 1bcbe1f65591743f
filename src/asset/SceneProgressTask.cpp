#include "asset/SceneProgressTask.h"

#include "engine/content/AsyncOperation.h"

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

}  // namespace Vorn::Framework::Asset
