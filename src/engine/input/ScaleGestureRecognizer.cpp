/*
 * Measures a pinch by the distance between two touches, as a difference in pixels to recognise it
 * and as a ratio per update to track it.
 */
#include "engine/input/ScaleGestureRecognizer.h"

#include <cmath>

namespace Engine::Input {

ScaleGestureRecognizer::ScaleGestureRecognizer() {
    SetMinimumNumberOfTouchesToTrack(2);
    SetMaximumNumberOfTouchesToTrack(2);
}

float ScaleGestureRecognizer::Distance() const {
    const auto& touches = CurrentTrackedTouches();
    return touches.size() < 2 ? 0.0f : Vector2::Distance(touches[0].position, touches[1].position);
}

bool ScaleGestureRecognizer::Recognize() {
    const auto& touches = CurrentTrackedTouches();
    if (touches.size() < 2)
        return false;
    float start = Vector2::Distance(touches[0].startPosition, touches[1].startPosition);
    // The absolute value lets spreading and closing both begin the gesture.
    return std::fabs(Distance() - start) > _thresholdUnits;
}

void ScaleGestureRecognizer::Track() {
    const auto& touches = CurrentTrackedTouches();
    if (touches.size() < 2)
        return;
    float previous = Vector2::Distance(PreviousPosition(touches[0]), PreviousPosition(touches[1]));
    float now = Distance();
    // From 100 to 120 pixels gives 1.2. A zero distance gives the neutral 1, avoiding a division
    // by zero or a zoom to nothing.
    _scaleMultiplier = previous > 0 && now > 0 ? now / previous : 1.0f;
}

}  // namespace Engine::Input
