/*
 * Answers key queries by comparing the frame of a key's last change with the current frame.
 */
#include "engine/input/Input.h"

#include "engine/Time.h"

namespace Engine::Input {

bool Input::GetKey(KeyCode key) {
    auto it = _keys.find(key);
    // A key without an entry was never pressed since the last Reset and reads as up.
    return it != _keys.end() && it->second.down;
}

bool Input::GetKeyDown(KeyCode key) {
    auto it = _keys.find(key);
    return it != _keys.end() && it->second.down && it->second.changedFrame == Time::frameCount();
}

bool Input::GetKeyUp(KeyCode key) {
    auto it = _keys.find(key);
    return it != _keys.end() && !it->second.down && it->second.changedFrame == Time::frameCount();
}

bool Input::anyKey() {
    for (const auto& [key, state] : _keys) {
        if (state.down)
            return true;
    }
    return false;
}

void Input::SetKey(KeyCode key, bool down) {
    KeyState& state = _keys[key];
    // A repeated report keeps the old frame: held from frame 10, a key is not pressed again at 11.
    if (state.down == down)
        return;
    state.down = down;
    state.changedFrame = Time::frameCount();
}

void Input::Reset() {
    _keys.clear();
    _mousePosition = {};
}

}  // namespace Engine::Input
