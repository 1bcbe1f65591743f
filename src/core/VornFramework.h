#pragma once

#include <memory>
#include <vector>

#include "core/LauncherChain.h"

namespace Vorn {

// Runs the framework's start-up chain once per process. The chain's steps are
// fixed before the first start by the program's composition (the boot installs
// the file-system step); core cannot name steps that live in layers above it.
// Main thread only.
class VornFramework {
public:
    // Sets the chain's steps; raises VornException once the chain has started.
    static void InstallLaunchers(std::vector<std::shared_ptr<Launcher<>>> launchers);

    // Starts the chain; the trigger fires when every step has ended. A chain
    // with no steps installed raises VornException naming InstallLaunchers.
    static std::shared_ptr<WaitForTrigger> Start();
    static void Start(Delegate<void()> onComplete);

    static const LauncherChain& Chain();

    // Forgets the chain and its steps, started or not, so that a later boot in
    // the same process runs a chain again: for tests and tools that boot more
    // than once. Only between runs: no player may be running the chain's tasks.
    static void Reset();

private:
    static LauncherChain& MutableChain();
};

}  // namespace Vorn
