/*
 * Passes each touch to the current UI event system, if there is one, and then to the gesture
 * manager.
 */
#include "engine/input/TouchInput.h"

#include "engine/input/GestureManager.h"
#include "engine/ui/EventSystem.h"

namespace Engine::Input {

void TouchInput::Down(int fingerId, Vector2 position) {
    if (auto events = UI::EventSystem::current())
        events->PointerDown(fingerId, position);
    GestureManager::Instance().TouchDown(fingerId, position);
}

void TouchInput::Moves(const std::vector<std::pair<int, Vector2>>& moves) {
    if (moves.empty())
        return;
    if (auto events = UI::EventSystem::current()) {
        // The UI gets the moves one by one, since each finger is a pointer of its own.
        for (const auto& [fingerId, position] : moves)
            events->PointerMove(fingerId, position);
    }
    // The batch stays whole here, so a two-finger gesture can be seen as one motion.
    GestureManager::Instance().TouchesMove(moves);
}

void TouchInput::Up(int fingerId, Vector2 position) {
    if (auto events = UI::EventSystem::current())
        events->PointerUp(fingerId, position);
    GestureManager::Instance().TouchUp(fingerId, position);
}

void TouchInput::Tap(int fingerId, Vector2 position) {
    Down(fingerId, position);
    Up(fingerId, position);
}

}  // namespace Engine::Input
