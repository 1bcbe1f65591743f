/*
 * Passes what a configuration or asset run reports on to the launcher: progress goes to the
 * launcher's operation, if one was created, and exceptions go to its handler either way.
 */
#include "update/HotfixCallback.h"

#include "update/HotfixLauncher.h"

namespace Vorn::Framework {

void ConfigCallback::OnProcess(float progress) {
    if (auto& operation = _HotfixLF->_HotfixLaunchOperation)
        operation->SetStepProgress(progress);
}

void ConfigCallback::OnError(std::exception_ptr e) {
    _HotfixLF->ProcessException(e);
}

// Fills the step's own progress, so during Updating the overall value becomes 0.5 + 0.5 = 1.
void ConfigCallback::OnComplate() {
    if (auto& operation = _HotfixLF->_HotfixLaunchOperation)
        operation->SetStepProgress(1);
}

void AssetBundleCallback::OnProcess(float progress) {
    if (auto& operation = _HotfixLF->_HotfixLaunchOperation)
        operation->SetStepProgress(progress);
}

void AssetBundleCallback::OnError(std::exception_ptr e) {
    _HotfixLF->ProcessException(e);
}

void AssetBundleCallback::OnComplate() {
    if (auto& operation = _HotfixLF->_HotfixLaunchOperation)
        operation->SetStepProgress(1);
}

}  // namespace Vorn::Framework
