/*
 * Routes injected touches either to the object under the finger or to the registered recognisers.
 * Begin decides this once, when the finger goes down, and stores the answer in _touches; later
 * moves and the release follow it without another raycast. Moves and releases of unknown fingers
 * are ignored.
 */
#include "engine/input/GestureManager.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Engine::Input {

GestureManager& GestureManager::Instance() {
    static GestureManager manager;
    return manager;
}

void GestureManager::AddGesture(const std::shared_ptr<GestureRecognizer>& gesture) {
    if (std::find(_gestures.begin(), _gestures.end(), gesture) == _gestures.end())
        _gestures.push_back(gesture);
}

void GestureManager::RemoveGesture(const std::shared_ptr<GestureRecognizer>& gesture) {
    _gestures.erase(std::remove(_gestures.begin(), _gestures.end(), gesture), _gestures.end());
}

// Raycasters are asked in the order they were added, and the first hit wins.
std::shared_ptr<SceneObject> GestureManager::Raycast(Vector2 position) const {
    for (const auto& raycaster : _raycasters) {
        if (auto hit = raycaster(position))
            return hit;
    }
    return nullptr;
}

// An empty spot captures nothing. Otherwise the handler's answer decides, and the UI layer rule
// applies only when there is no handler or it gives no answer.
bool GestureManager::Captures(const std::shared_ptr<SceneObject>& hit) const {
    if (Object::IsNull(hit))
        return false;
    if (_captureHandler) {
        if (auto answer = _captureHandler(hit))
            return *answer;
    }
    return hit->layer() == UI_LAYER;
}

void GestureManager::TouchDown(int fingerId, Vector2 position) {
    Begin(fingerId, Raycast(position), position);
}

void GestureManager::TouchDownOn(int fingerId, const std::shared_ptr<SceneObject>& object,
                                 Vector2 position) {
    Begin(fingerId, object, position);
}

void GestureManager::Begin(int fingerId, const std::shared_ptr<SceneObject>& hit,
                           Vector2 position) {
    // A second press of a finger that is still down first ends the old touch at its last position,
    // so recognisers see a matching end before the new beginning.
    if (_touches.count(fingerId))
        TouchUp(fingerId);
    TrackedTouch tracked;
    tracked.touch = {fingerId, position, position, Time::realtimeSinceStartup(), TouchPhase::Began};
    tracked.captured = Captures(hit);
    _lastCaptured = tracked.captured;
    _touches[fingerId] = tracked;
    if (tracked.captured)
        return;
    // Iterates over a copy, so a recogniser that adds or removes gestures during the call does not
    // invalidate the loop. The copied pointers also keep a removed gesture alive until the loop
    // ends.
    auto gestures = _gestures;
    for (const auto& gesture : gestures)
        gesture->TouchesBegan(tracked.touch);
}

void GestureManager::TouchMove(int fingerId, Vector2 position) {
    TouchesMove({{fingerId, position}});
}

void GestureManager::TouchesMove(const std::vector<std::pair<int, Vector2>>& moves) {
    std::vector<Touch> moved;
    for (const auto& [fingerId, position] : moves) {
        auto it = _touches.find(fingerId);
        if (it == _touches.end())
            continue;
        // Captured touches are updated too, so a later TouchUp without a position uses the right
        // spot; they are just not passed on.
        it->second.touch.position = position;
        it->second.touch.phase = TouchPhase::Moved;
        if (!it->second.captured)
            moved.push_back(it->second.touch);
    }
    if (moved.empty())
        return;
    auto gestures = _gestures;
    for (const auto& gesture : gestures)
        gesture->TouchesMoved(moved);
}

void GestureManager::TouchUp(int fingerId, Vector2 position) {
    auto it = _touches.find(fingerId);
    if (it == _touches.end())
        return;
    Touch touch = it->second.touch;
    bool captured = it->second.captured;
    // Erased before the recognisers are told, so the finger is already gone from _touches if one
    // of them calls back into the manager. The touch was copied above for that reason.
    _touches.erase(it);
    touch.position = position;
    touch.phase = TouchPhase::Ended;
    if (captured)
        return;
    auto gestures = _gestures;
    for (const auto& gesture : gestures)
        gesture->TouchesEnded(touch);
}

void GestureManager::TouchUp(int fingerId) {
    auto it = _touches.find(fingerId);
    // The position is passed by value, so it stays valid after the other overload erases the
    // entry.
    if (it != _touches.end())
        TouchUp(fingerId, it->second.touch.position);
}

void GestureManager::Tap(Vector2 position) {
    TouchDown(0, position);
    TouchUp(0, position);
}

void GestureManager::TapOn(const std::shared_ptr<SceneObject>& object) {
    TouchDownOn(0, object);
    TouchUp(0);
}

// Touches in progress are dropped without an end event to the recognisers.
void GestureManager::Clear() {
    _gestures.clear();
    _raycasters.clear();
    _captureHandler = nullptr;
    _touches.clear();
    _lastCaptured = false;
}

}  // namespace Engine::Input
