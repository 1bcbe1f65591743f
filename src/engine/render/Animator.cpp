/*
 * Stores the playing state and parameters, and advances normalized time each frame.
 */
#include "engine/render/Animator.h"

#include "engine/Time.h"

namespace Engine {

void Animator::Play(const std::string& stateName, int, float normalizedTime) {
    _state = stateName;
    _normalizedTime = normalizedTime;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = _bools.find(name);
    return it != _bools.end() && it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? 0.0f : it->second;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = _integers.find(name);
    return it == _integers.end() ? 0 : it->second;
}

void Animator::Update() {
    // With speed 1 and a 2-second state, a 0.5-second frame adds 0.25. The sum is not wrapped, so
    // it grows past 1.
    if (!_state.empty() && _stateLength > 0)
        _normalizedTime += Time::deltaTime() * _speed / _stateLength;
}

}  // namespace Engine
