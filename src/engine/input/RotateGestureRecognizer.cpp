/*
 * Measures the twist of two fingers as the change in direction of the line from the first touch to
 * the second, against the start positions to recognise it and against the previous ones to track
 * it.
 */
#include "engine/input/RotateGestureRecognizer.h"

#include <cmath>
#include <numbers>

namespace Engine::Input {

namespace {

constexpr float RAD2DEG = 180.0f / std::numbers::pi_v<float>;

// The signed turn from a to b in degrees, in (-180, 180].
float TurnDegrees(Vector2 a, Vector2 b) {
    float turn = (std::atan2(b.y, b.x) - std::atan2(a.y, a.x)) * RAD2DEG;
    // Folds the difference across the ±180 seam: from 170 to -170 degrees gives -340, which
    // becomes a turn of 20.
    while (turn > 180.0f)
        turn -= 360.0f;
    while (turn <= -180.0f)
        turn += 360.0f;
    return turn;
}

}  // namespace

RotateGestureRecognizer::RotateGestureRecognizer() {
    SetMinimumNumberOfTouchesToTrack(2);
    SetMaximumNumberOfTouchesToTrack(2);
}

float RotateGestureRecognizer::RotationRadiansDelta() const {
    return _deltaDegrees / RAD2DEG;
}

bool RotateGestureRecognizer::Recognize() {
    const auto& touches = CurrentTrackedTouches();
    if (touches.size() < 2)
        return false;
    Vector2 start = touches[1].startPosition - touches[0].startPosition;
    Vector2 now = touches[1].position - touches[0].position;
    // Fingers at the same point have no direction, and atan2(0, 0) would pass for a real angle of
    // 0.
    if (start.sqrMagnitude() == 0 || now.sqrMagnitude() == 0)
        return false;
    if (std::fabs(TurnDegrees(start, now)) <= _angleThreshold)
        return false;
    // Cleared here so a new gesture does not add to the total of the one before.
    _totalDegrees = 0;
    return true;
}

void RotateGestureRecognizer::Track() {
    const auto& touches = CurrentTrackedTouches();
    if (touches.size() < 2)
        return;
    Vector2 previous = PreviousPosition(touches[1]) - PreviousPosition(touches[0]);
    Vector2 now = touches[1].position - touches[0].position;
    _deltaDegrees =
        previous.sqrMagnitude() == 0 || now.sqrMagnitude() == 0 ? 0.0f : TurnDegrees(previous, now);
    _totalDegrees += _deltaDegrees;
}

}  // namespace Engine::Input
