/*
 * Runs the state changes of a continuous gesture from the touch events, with subclasses supplying
 * Recognize and Track. Each handler saves the tracked touches as its last step, so during a move
 * the subclass can compare current positions with those of the previous event.
 */
#include "engine/input/ContinuousGestureRecognizer.h"

#include <algorithm>

#include "engine/input/GestureManager.h"

namespace Engine::Input {

void ContinuousGestureRecognizer::OnTouchBegan(const Touch&) {
    _previous = CurrentTrackedTouches();
}

Vector2 ContinuousGestureRecognizer::PreviousPosition(const Touch& touch) const {
    auto it = std::find_if(_previous.begin(), _previous.end(),
                           [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    return it == _previous.end() ? touch.position : it->position;
}

// Only other continuous gestures that are executing count; a running gesture of another kind does
// not block this one.
bool ContinuousGestureRecognizer::BlockedByOtherGesture() const {
    for (const auto& gesture : GestureManager::Instance().Gestures()) {
        if (gesture.get() == this || !gesture->IsExecuting() || CanExecuteWith(*gesture))
            continue;
        if (dynamic_cast<const ContinuousGestureRecognizer*>(gesture.get()))
            return true;
    }
    return false;
}

void ContinuousGestureRecognizer::OnTouchMoved(const Touch&) {
    // The finger count matters only for beginning. A gesture already running is tracked without
    // asking it again.
    bool enoughTouches = static_cast<int>(CurrentTrackedTouches().size()) >= _minimumTouches;
    if (State() == GestureRecognizerState::Possible) {
        if (enoughTouches && Recognize() && !BlockedByOtherGesture()) {
            // Began is set before the first Track, while later moves call Track before setting
            // Executing.
            SetState(GestureRecognizerState::Began);
            Track();
        }
    } else if (State() == GestureRecognizerState::Began ||
               State() == GestureRecognizerState::Executing) {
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
