#pragma once

#include "engine/Vector2.h"

namespace Engine::Input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen, in screen pixels (origin bottom left).
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 startPosition;
    float startTime = 0;  // realtime since start-up when the finger went down
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace Engine::Input
