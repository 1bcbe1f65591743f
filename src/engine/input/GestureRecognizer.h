#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Delegate.h"
#include "engine/input/Touch.h"

namespace Engine::Input {

enum class GestureRecognizerState { Possible, Began, Executing, Ended, Cancelled, Failed };

const char* ToString(GestureRecognizerState state);

// Base of the gesture recognisers: follows up to MaximumNumberOfTouchesToTrack
// touches handed to it by the gesture manager and reports each state change to
// its StateUpdated callback. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using StateCallback = Vorn::Delegate<void(const std::shared_ptr<GestureRecognizer>&)>;

    virtual ~GestureRecognizer() = default;

    GestureRecognizerState State() const { return _state; }
    int MaximumNumberOfTouchesToTrack() const { return _maximumTouches; }
    void SetMaximumNumberOfTouchesToTrack(int count) { _maximumTouches = count; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    const StateCallback& StateUpdated() const { return _stateUpdated; }
    void SetStateUpdated(StateCallback callback) { _stateUpdated = std::move(callback); }
    // The touches the recogniser follows now.
    const std::vector<Touch>& CurrentTrackedTouches() const { return _touches; }
    // Screen position of the centroid of the tracked touches.
    Vector2 FocusPosition() const;
    // Began or Executing.
    bool IsExecuting() const;

    // Lets this recogniser and `other` run at the same time (both ways).
    // Without it, a continuous recogniser does not begin while another one runs.
    void AllowSimultaneousExecution(const std::shared_ptr<GestureRecognizer>& other);
    void DisallowSimultaneousExecution(const std::shared_ptr<GestureRecognizer>& other);
    bool CanExecuteWith(const GestureRecognizer& other) const;

    virtual std::string TypeName() const { return "GestureRecognizer"; }

    // Called by the gesture manager.
    void TouchesBegan(const Touch& touch);
    void TouchesMoved(const Touch& touch);
    // Fingers that moved together (one frame of a device's touches): the
    // recogniser sees them as one motion.
    void TouchesMoved(const std::vector<Touch>& touches);
    void TouchesEnded(const Touch& touch);
    void Reset();

protected:
    virtual void OnTouchBegan(const Touch& touch) = 0;
    virtual void OnTouchMoved(const Touch& touch) = 0;
    virtual void OnTouchEnded(const Touch& touch) = 0;
    // Sets the state and reports it; after Ended, Cancelled or Failed the
    // recogniser goes back to Possible once its last touch is up.
    void SetState(GestureRecognizerState state);

private:
    GestureRecognizerState _state = GestureRecognizerState::Possible;
    int _maximumTouches = 1;
    bool _enabled = true;
    StateCallback _stateUpdated;
    std::vector<Touch> _touches;
    std::vector<std::weak_ptr<GestureRecognizer>> _simultaneous;
};

}  // namespace Engine::Input
