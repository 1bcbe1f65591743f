#include "engine/input/ContinuousGestureRecognizer.h"

namespace Engine::Input {

void ContinuousGestureRecognizer::OnTouchBegan(const Touch&) { _previous = CurrentTrackedTouches(); }

void ContinuousGestureRecognizer::OnTouchMoved(const Touch&) {
    bool enoughTouches = static_cast<int>(CurrentTrackedTouches().size()) >= _minimumTouches;
    if (State() == GestureRecognizerState::Possible) {
        if (enoughTouches && Recognize()) {
            SetState(GestureRecognizerState::Began);
            Track();
        }
    } else if (State() == GestureRecognizerState::Began || State() == GestureRecognizerState::Executing) {
        Track();
        SetState(GestureRecognizerState::Executing);
    }
    _previous = CurrentTrackedTouches();
}

void ContinuousGestureRecognizer::OnTouchEnded(const Touch&) {
    if (State() == GestureRecognizerState::Began || State() == GestureRecognizerState::Executing) {
        SetState(GestureRecognizerState::Ended);
    }
    _previous = CurrentTrackedTouches();
}

}  // namespace Engine::Input
