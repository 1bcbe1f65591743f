#include "core/VornFramework.h"

#include "core/VornException.h"

namespace Vorn {

LauncherChain& VornFramework::MutableChain() {
    static LauncherChain chain({});
    return chain;
}

const LauncherChain& VornFramework::Chain() {
    return MutableChain();
}

void VornFramework::InstallLaunchers(std::vector<std::shared_ptr<Launcher<>>> launchers) {
    if (MutableChain().IsStarted())
        throw VornException("VornFramework already started.");
    MutableChain() = LauncherChain(std::move(launchers));
}

void VornFramework::Reset() {
    MutableChain() = LauncherChain({});
}

namespace {

// The program's composition installs the steps; starting without them would
// only fail later, far from the cause (the first read of a package).
void RequireSteps(const LauncherChain& chain) {
    if (!chain.IsStarted() && chain.Count() == 0)
        throw VornException(
            "VornFramework has no start-up steps: call VornFramework::InstallLaunchers before "
            "Start.");
}

}  // namespace

std::shared_ptr<WaitForTrigger> VornFramework::Start() {
    RequireSteps(MutableChain());
    return MutableChain().Start();
}

void VornFramework::Start(Delegate<void()> onComplete) {
    RequireSteps(MutableChain());
    MutableChain().Start(onComplete);
}

}  // namespace Vorn
