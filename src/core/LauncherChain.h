#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "core/Launcher.h"
#include "core/WaitForTrigger.h"

namespace Vorn {

// An ordered list of start-up steps run one after the other as hub tasks; each
// link waits for the next, so the first link ends last. A step that fails
// (Launcher::Failure) fails the chain: no later step runs, and neither the
// trigger nor the completion callback fires. Runs once. Main thread only.
class LauncherChain {
public:
    explicit LauncherChain(std::vector<std::shared_ptr<Launcher<>>> launchers);

    // Raises VornException "VornFramework already started." on a second start.
    std::shared_ptr<WaitForTrigger> Start();
    void Start(Delegate<void()> onComplete);

    bool IsStarted() const { return _IsStart; }
    std::size_t Count() const { return _ListLauncher.size(); }
    int LauncherIndex() const { return _LauncherIndex; }
    bool HasPendingTrigger() const { return static_cast<bool>(_WaitForTrigger); }
    bool HasPendingCallback() const { return static_cast<bool>(_OnComplete); }
    // The failure of the step that stopped the chain, or null.
    std::exception_ptr Failure() const { return _Failure; }

private:
    void MarkStarted();
    Engine::Coroutine RunLink();

    bool _IsStart = false;
    int _LauncherIndex = -1;
    std::vector<std::shared_ptr<Launcher<>>> _ListLauncher;
    std::shared_ptr<WaitForTrigger> _WaitForTrigger;
    Delegate<void()> _OnComplete;
    std::exception_ptr _Failure;
};

}  // namespace Vorn
