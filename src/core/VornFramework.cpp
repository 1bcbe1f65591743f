#include "core/VornFramework.h"

#include "core/VornException.h"

namespace Vorn {

LauncherChain& VornFramework::MutableChain() {
    static LauncherChain chain({});
    return chain;
}

const LauncherChain& VornFramework::Chain() { return MutableChain(); }

void VornFramework::InstallLaunchers(std::vector<std::shared_ptr<Launcher<>>> launchers) {
    if (MutableChain().IsStarted()) throw VornException("VornFramework already started.");
    MutableChain() = LauncherChain(std::move(launchers));
}

std::shared_ptr<WaitForTrigger> VornFramework::Start() { return MutableChain().Start(); }

void VornFramework::Start(Delegate<void()> onComplete) { MutableChain().Start(onComplete); }

}  // namespace Vorn
