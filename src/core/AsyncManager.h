#pragma once

#include <memory>

#include "core/IAsyncTask.h"
#include "core/IModule.h"
#include "core/Singleton.h"

namespace Vorn {

// Drives three-phase tasks: preparation on the main thread, work on a pool
// thread, finishing back on the main thread through SystemMessageQueue, at most
// one task per frame. A work phase that throws does not crash the program: its
// failure reaches the main thread, is logged there, and the task ends.
// Main thread only (the work phases run on the pool).
class AsyncManager : public Singleton<AsyncManager>, public IModule {
public:
    void Init() override {}
    void ExecuteAsyncTask(const std::shared_ptr<IAsyncTask>& asyncTask);
    void ExecuteAsyncTask(AsyncState asyncState, const std::shared_ptr<IAsyncTask>& asyncTask);
    // The per-frame pump: hands at most one finished work phase back.
    void Update() override;

private:
    static void DoWork(const std::shared_ptr<IAsyncTask>& asyncTask);
};

}  // namespace Vorn
