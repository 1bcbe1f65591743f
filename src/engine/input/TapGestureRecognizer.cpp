/*
 * Runs a tap from Began to Ended or Failed, checking distance and time at each move and lift; no
 * timer runs between touches.
 */
#include "engine/input/TapGestureRecognizer.h"

#include "engine/Time.h"

namespace Engine::Input {

bool TapGestureRecognizer::TooLate(const Touch& touch) const {
    return Time::realtimeSinceStartup() - touch.startTime > _thresholdSeconds;
}

void TapGestureRecognizer::OnTouchBegan(const Touch&) {
    if (State() == GestureRecognizerState::Possible)
        SetState(GestureRecognizerState::Began);
}

void TapGestureRecognizer::OnTouchMoved(const Touch& touch) {
    if (State() != GestureRecognizerState::Began)
        return;
    if (Vector2::Distance(touch.position, touch.startPosition) > _thresholdUnits ||
        TooLate(touch)) {
        // Once Failed, the state checks ignore the remaining fingers until the base resets.
        SetState(GestureRecognizerState::Failed);
    }
}

void TapGestureRecognizer::OnTouchEnded(const Touch& touch) {
    if (State() != GestureRecognizerState::Began)
        return;
    if (Vector2::Distance(touch.position, touch.startPosition) > _thresholdUnits ||
        TooLate(touch)) {
        SetState(GestureRecognizerState::Failed);
    } else if (CurrentTrackedTouches().size() == 1) {
        // The lifting finger still counts, so a two-finger tap stays Began at the first lift (size
        // 2) and ends at the second.
        SetState(GestureRecognizerState::Ended);
    }
}

}  // namespace Engine::Input
