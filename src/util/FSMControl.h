#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "util/FSMState.h"

// A small polling state machine: the current state names the next one on each
// Update, and the controller exits the old and enters the new before updating
// it. Callers add states, set a default and call Update once per frame.
// The owner's thread only.
namespace Vorn {

class FSMControl {
public:
    using Args = FSMState::Args;

    // Handed to the first state's EnterState(args).
    static constexpr std::int32_t NoneStateId = -1000;

    FSMControl() = default;
    explicit FSMControl(std::any hoster) : mHoster(std::move(hoster)) {}
    virtual ~FSMControl() = default;

    virtual void Update(float elapsedTime);
    virtual void PreExitState();
    virtual void SetDefaultState(std::int32_t stateId);
    // Stores the state under its number, replacing one with the same number.
    virtual void AddState(std::shared_ptr<FSMState> kState);

    // Changes at the next Update, before the state's own update. The arguments
    // are kept and passed again by later changes.
    void ForceToStateId(std::int32_t iStateId, Args args = {});
    // Changes now; there must be a current state (the first Update enters one).
    void ForceToStateIdImmdiate(std::int32_t iStateId, const Args& args = {});

    std::shared_ptr<FSMState> GetState(std::int32_t stateId) const;
    std::shared_ptr<FSMState> GetCurrentState() const { return mCurrentState; }
    // 0 while there is no current state.
    std::int32_t GetCurrentStateId() const {
        return mCurrentState ? mCurrentState->GetStateId() : 0;
    }
    std::int32_t GetLastStateId() const { return mLastStateId; }
    // Forgets the stored states; the current and default states stay.
    void Clear() { mStatesCache.clear(); }
    const std::any& Hoster() const { return mHoster; }

    // Called with the new state's number after each change.
    std::function<void(std::int32_t)> onEnterState;

protected:
    virtual void ChangeState(std::int32_t iStateId, const Args& args);
    virtual void SetDefaultState(std::shared_ptr<FSMState> kState);

private:
    std::map<std::int32_t, std::shared_ptr<FSMState>> mStatesCache;
    std::shared_ptr<FSMState> mDefaultState;
    std::shared_ptr<FSMState> mCurrentState;
    std::shared_ptr<FSMState> mGoalState;
    std::int32_t mLastStateId = 0;
    std::int32_t mGoalStateId = 0;
    Args mGoalStateParams;  // empty when none were given
    bool mForceChange = false;
    std::any mHoster;
};

}  // namespace Vorn
