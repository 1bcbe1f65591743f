#pragma once

#include "engine/input/GestureRecognizer.h"

namespace Engine::Input {

// Common base of the pan, scale and rotate recognisers: once
// MinimumNumberOfTouchesToTrack fingers are down and Recognize() accepts the
// motion, reports Began, then Executing on every move, then Ended when a finger
// lifts. It does not begin while another continuous recogniser of the gesture
// manager runs, unless the two allow simultaneous execution. Subclasses read
// the tracked touches and their previous positions.
class ContinuousGestureRecognizer : public GestureRecognizer {
public:
    int MinimumNumberOfTouchesToTrack() const { return _minimumTouches; }
    void SetMinimumNumberOfTouchesToTrack(int count) { _minimumTouches = count; }

protected:
    // Whether the motion so far is this gesture (a pan moved far enough, ...).
    virtual bool Recognize() = 0;
    // Called on every move while the gesture runs, before Executing is reported.
    virtual void Track() = 0;
    // Where each tracked finger was on the previous event.
    const std::vector<Touch>& PreviousTouches() const { return _previous; }
    // The previous position of one tracked finger (its current one if it is new).
    Vector2 PreviousPosition(const Touch& touch) const;

    void OnTouchBegan(const Touch& touch) override;
    void OnTouchMoved(const Touch& touch) override;
    void OnTouchEnded(const Touch& touch) override;

private:
    bool BlockedByOtherGesture() const;

    int _minimumTouches = 1;
    std::vector<Touch> _previous;
};

}  // namespace Engine::Input
