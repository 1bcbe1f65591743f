/*
 * Runs the update step as a coroutine that first asks the user when a handler is set, and folds
 * two phases into one overall progress value.
 */
#include "update/HotfixLauncher.h"

namespace Vorn::Framework {

void HotfixLaunchOperation::SetStep(HotfixStep step) {
    if (step != m_Step)
        m_StepProgress = 0;
    m_Step = step;
}

void HotfixLaunchOperation::SetStepProgress(float progress) {
    m_StepProgress = progress;
    // Halfway through Updating this gives 0.5 * 0.5 + 1 * 0.5 = 0.75.
    SetProgress(progress * 0.5f + static_cast<float>(static_cast<std::int32_t>(m_Step)) * 0.5f);
}

std::shared_ptr<IHotfixLaunchOperator> HotfixLauncher::CreateAsyncOperation() {
    _HotfixLaunchOperation = std::make_shared<HotfixLaunchOperation>();
    return _HotfixLaunchOperation;
}

Engine::Coroutine HotfixLauncher::OnExecute() {
    if (_HotfixLaunchOperation)
        _HotfixLaunchOperation->SetStep(HotfixStep::Checking);
    if (_OnNeedUpdate) {
        auto wait = std::make_shared<WaitForYesOrNo>();
        _OnNeedUpdate(wait, 100);
        co_await wait;
        if (!wait->IsYes()) {
            // A refusal ends the coroutine here, before any operation is moved to Updating or
            // marked done.
            IsComplete = false;
            co_return;
        }
    }
    if (_HotfixLaunchOperation) {
        _HotfixLaunchOperation->SetStep(HotfixStep::Updating);
        _HotfixLaunchOperation->SetIsDone(true);
        _HotfixLaunchOperation->SetProgress(1);
    }
}

}  // namespace Vorn::Framework
