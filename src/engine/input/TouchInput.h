#pragma once

#include <utility>
#include <vector>

#include "engine/Vector2.h"

namespace Engine::Input {

// The way a device's touches come into the game: each goes to the UI's event
// system first (as the pointer of the finger's id, at the same screen point),
// then to the gesture system, which keeps from its recognisers the touches
// that began on UI. A finger that lands on a scroll view scrolls it; one that
// lands on the map pans the camera. Injected touches (tools, scripts, tests)
// take the same way. Main thread only.
class TouchInput {
public:
    static void Down(int fingerId, Vector2 position);
    // Moves of several fingers that a device reports together.
    static void Moves(const std::vector<std::pair<int, Vector2>>& moves);
    static void Up(int fingerId, Vector2 position);
    // One finger down and up at one point (a tap).
    static void Tap(int fingerId, Vector2 position);
};

}  // namespace Engine::Input
