#include "core/LauncherChain.h"

#include "core/VornCore.h"
#include "core/VornException.h"

namespace Vorn {

LauncherChain::LauncherChain(std::vector<std::shared_ptr<Launcher<>>> launchers)
    : _ListLauncher(std::move(launchers)) {}

void LauncherChain::MarkStarted() {
    if (_IsStart)
        throw VornException("VornFramework already started.");
    _IsStart = true;
}

std::shared_ptr<WaitForTrigger> LauncherChain::Start() {
    MarkStarted();
    auto trigger = std::make_shared<WaitForTrigger>();
    _WaitForTrigger = trigger;
    VornCore::Instance()->StartTask(RunLink());
    return trigger;
}

void LauncherChain::Start(Delegate<void()> onComplete) {
    MarkStarted();
    _OnComplete = onComplete;
    VornCore::Instance()->StartTask(RunLink());
}

Engine::Coroutine LauncherChain::RunLink() {
    ++_LauncherIndex;
    if (_LauncherIndex < static_cast<int>(_ListLauncher.size())) {
        auto launcher = _ListLauncher[static_cast<std::size_t>(_LauncherIndex)];
        auto step = VornCore::Instance()->StartTask(launcher->Execute());
        co_await step;
        // The step's work failed, or the step itself did (a handler that raised).
        std::exception_ptr failure = launcher->Failure() ? launcher->Failure() : step.Error();
        if (failure) {
            // Nothing reports complete for a chain that did not get through.
            _Failure = failure;
            _WaitForTrigger.reset();
            _OnComplete = nullptr;
            co_return;
        }
        // A step that only cleared IsComplete is no failure: the chain goes on.
        co_await VornCore::Instance()->StartTask(RunLink());
        co_return;
    }
    if (_WaitForTrigger) {
        _WaitForTrigger->Trigger();
        _WaitForTrigger.reset();
    }
    if (_OnComplete) {
        _OnComplete();
        _OnComplete = nullptr;
    }
}

}  // namespace Vorn
