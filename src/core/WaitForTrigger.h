#pragma once

#include "engine/Coroutine.h"

namespace Vorn {

// Holds a task until somebody fires it. Firing never resets, so a trigger
// fired before anybody waits releases the waiter at once.
class WaitForTrigger : public Engine::IWaitObject {
public:
    bool keepWaiting() const override { return !_IsTrigger; }
    void Trigger() { _IsTrigger = true; }

private:
    bool _IsTrigger = false;
};

// Holds a task until somebody answers yes or no; a later answer overwrites.
class WaitForYesOrNo : public Engine::IWaitObject {
public:
    bool keepWaiting() const override { return !_IsAnswer; }
    void YesOrNo(bool yes) {
        _IsAnswer = true;
        _Yes = yes;
    }
    bool IsYes() const { return _Yes; }

private:
    bool _IsAnswer = false;
    bool _Yes = false;
};

}  // namespace Vorn
