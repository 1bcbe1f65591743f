#include "engine/input/PanGestureRecognizer.h"

namespace Engine::Input {

PanGestureRecognizer::PanGestureRecognizer() {
    SetMinimumNumberOfTouchesToTrack(1);
    SetMaximumNumberOfTouchesToTrack(2);
}

bool PanGestureRecognizer::Recognize() {
    const auto& touches = CurrentTrackedTouches();
    Vector2 start;
    for (const Touch& touch : touches)
        start += touch.startPosition;
    start = start / static_cast<float>(touches.size());
    return Vector2::Distance(FocusPosition(), start) > _thresholdUnits;
}

void PanGestureRecognizer::Track() {
    // Over the fingers down both times, so a finger added or lifted is no jump.
    const auto& touches = CurrentTrackedTouches();
    Vector2 sum;
    for (const Touch& touch : touches)
        sum += touch.position - PreviousPosition(touch);
    _delta = touches.empty() ? Vector2{} : sum / static_cast<float>(touches.size());
}

}  // namespace Engine::Input
