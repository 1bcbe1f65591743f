/*
 * Runs a state machine over states stored by number. Update enters the default state if there is
 * none yet, takes the next number from a forced change or from the current state, and lets
 * ChangeState do the switch before the resulting state is updated. ForceToStateId leaves its
 * request in the goal fields for the next Update, while ForceToStateIdImmdiate calls ChangeState
 * directly.
 */
#include "util/FSMControl.h"

#include <string>
#include <utility>

#include "base/Exceptions.h"
#include "engine/Debug.h"

namespace Vorn {

void FSMControl::Update(float elapsedTime) {
    // With no stored states nothing runs, not even a current state that is still held after Clear.
    if (mStatesCache.empty()) {
        return;
    }
    // The first state is entered without ChangeState, so onEnterState is not called for it. The
    // same Update then goes on and may already leave it.
    if (!mCurrentState) {
        mCurrentState = mDefaultState;
        if (mCurrentState) {
            mCurrentState->EnterState();
            mCurrentState->EnterState(Args{NoneStateId});
        } else {
            Engine::Debug::Log("Miss the default state setting!");
        }
        if (!mCurrentState) {
            return;
        }
    }
    std::int32_t goal = 0;
    // A forced change wins: the current state is not asked for its choice in this Update.
    if (mForceChange) {
        goal = mGoalStateId;
    } else {
        goal = mCurrentState->CheckNewStateId();
        mGoalStateId = goal;
    }
    // Cleared before the change, so a ForceToStateId made by a state while it exits or enters
    // still holds for the next Update.
    mForceChange = false;
    ChangeState(goal, mGoalStateParams);
    mCurrentState->Update(elapsedTime);
}

void FSMControl::PreExitState() {
    if (mCurrentState) {
        mCurrentState->PreExitState();
    }
}

void FSMControl::SetDefaultState(std::int32_t stateId) {
    SetDefaultState(GetState(stateId));
}

void FSMControl::SetDefaultState(std::shared_ptr<FSMState> kState) {
    mDefaultState = std::move(kState);
}

void FSMControl::AddState(std::shared_ptr<FSMState> kState) {
    if (!kState) {
        throw ArgumentNullException("kState");
    }
    // Read first, because the pointer is empty once it has been moved into the map.
    std::int32_t id = kState->GetStateId();
    mStatesCache[id] = std::move(kState);
}

void FSMControl::ForceToStateId(std::int32_t iStateId, Args args) {
    mGoalStateId = iStateId;
    mGoalStateParams = std::move(args);
    mForceChange = true;
}

void FSMControl::ForceToStateIdImmdiate(std::int32_t iStateId, const Args& args) {
    // Also replaces the goal of a ForceToStateId that is still waiting.
    mGoalStateId = iStateId;
    ChangeState(iStateId, args);
}

std::shared_ptr<FSMState> FSMControl::GetState(std::int32_t stateId) const {
    auto it = mStatesCache.find(stateId);
    return it == mStatesCache.end() ? nullptr : it->second;
}

void FSMControl::ChangeState(std::int32_t iStateId, const Args& args) {
    if (!mCurrentState) {
        throw InvalidOperationException("The state machine has no current state to change from.");
    }
    std::int32_t previous = mCurrentState->GetStateId();
    // Naming the current state is no change: it is neither left nor entered again, and the
    // arguments go unused.
    if (iStateId == previous) {
        return;
    }
    mGoalState = GetState(iStateId);
    if (mGoalState) {
        // Hold the leaving state: its ExitState may clear or replace the stored states.
        std::shared_ptr<FSMState> leaving = mCurrentState;
        leaving->ExitState();
        mCurrentState = mGoalState;
        mCurrentState->EnterState();
        mCurrentState->EnterState(args);
        if (onEnterState) {
            onEnterState(mCurrentState->GetStateId());
        }
    } else {
        Engine::Debug::LogWarning("Cann't find the instance of FMSState: " +
                                  std::to_string(iStateId));
    }
    mLastStateId = previous;
}

}  // namespace Vorn
