#pragma once

#include <any>
#include <cstdint>
#include <vector>

// One numbered state of an FSMControl. Derived states decide on each update
// which state comes next (CheckNewStateId) and hear their entry and exit.
// The owner's thread only.
namespace Vorn {

class FSMControl;

class FSMState {
public:
    using Args = std::vector<std::any>;

    FSMState() = default;
    FSMState(std::int32_t iStateId, FSMControl* kControl)
        : mkControl(kControl), mStateId(iStateId) {}
    virtual ~FSMState() = default;

    // The number of the state to be in next; its own number stays.
    virtual std::int32_t CheckNewStateId() { return mStateId; }
    virtual void EnterState() {}
    virtual void EnterState(const Args& /*args*/) {}
    virtual void PreExitState() {}
    virtual void ExitState() {}
    virtual void Update(float /*elapsedTime*/) {}
    // Not called by the controller.
    virtual std::int32_t Update() { return mStateId; }

    std::int32_t GetStateId() const { return mStateId; }

protected:
    FSMControl* mkControl = nullptr;  // borrowed: the controller holds its states
    std::int32_t mStateId = 0;
};

}  // namespace Vorn
