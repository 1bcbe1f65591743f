#include "engine/input/Keyboard.h"

namespace Engine::Input {

void Keyboard::KeyDown(KeyCode key) {
    // A key the system repeats while held is pressed once.
    if (_held.insert(key).second)
        _pressed.insert(key);
}

void Keyboard::KeyUp(KeyCode key) {
    if (_held.erase(key) > 0)
        _released.insert(key);
}

void Keyboard::BeginFrame() {
    _downThisFrame = std::move(_pressed);
    _upThisFrame = std::move(_released);
    _pressed.clear();
    _released.clear();
}

void Keyboard::Reset() {
    _held.clear();
    _pressed.clear();
    _released.clear();
    _downThisFrame.clear();
    _upThisFrame.clear();
}

}  // namespace Engine::Input
