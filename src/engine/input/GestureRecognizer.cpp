#include "engine/input/GestureRecognizer.h"

#include <algorithm>

namespace Engine::Input {

const char* ToString(GestureRecognizerState state) {
    switch (state) {
        case GestureRecognizerState::Possible: return "Possible";
        case GestureRecognizerState::Began: return "Began";
        case GestureRecognizerState::Executing: return "Executing";
        case GestureRecognizerState::Ended: return "Ended";
        case GestureRecognizerState::Cancelled: return "Cancelled";
        case GestureRecognizerState::Failed: return "Failed";
    }
    return "Possible";
}

Vector2 GestureRecognizer::FocusPosition() const {
    if (_touches.empty()) return {};
    Vector2 sum;
    for (const Touch& touch : _touches) sum += touch.position;
    return sum / static_cast<float>(_touches.size());
}

void GestureRecognizer::TouchesBegan(const Touch& touch) {
    if (!_enabled || static_cast<int>(_touches.size()) >= _maximumTouches) return;
    _touches.push_back(touch);
    OnTouchBegan(touch);
}

void GestureRecognizer::TouchesMoved(const Touch& touch) {
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    if (it == _touches.end()) return;
    *it = touch;
    OnTouchMoved(touch);
}

void GestureRecognizer::TouchesEnded(const Touch& touch) {
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    if (it == _touches.end()) return;
    *it = touch;
    OnTouchEnded(touch);
    _touches.erase(std::find_if(_touches.begin(), _touches.end(),
                                [&](const Touch& t) { return t.fingerId == touch.fingerId; }));
    if (_touches.empty() && _state != GestureRecognizerState::Possible) Reset();
}

void GestureRecognizer::Reset() {
    _touches.clear();
    _state = GestureRecognizerState::Possible;
}

void GestureRecognizer::SetState(GestureRecognizerState state) {
    _state = state;
    if (_stateUpdated) _stateUpdated(shared_from_this());
}

}  // namespace Engine::Input
