#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Vector2.h"
#include "engine/input/GestureRecognizer.h"

namespace Engine {
class SceneObject;
}

namespace Engine::Input {

// The global gesture system: receives injected touches, asks the raycasters
// what is under each new finger, lets the capture handler decide whether that
// object keeps the touch, and feeds the touches it does not keep to every
// recogniser. Main thread only.
class GestureManager {
public:
    // true: the object keeps the touch; false: it passes to the gestures;
    // no answer: the manager's own rule (objects on the UI layer keep it).
    using CaptureHandler = std::function<std::optional<bool>(const std::shared_ptr<SceneObject>&)>;
    // The object under a screen point, or null.
    using Raycaster = std::function<std::shared_ptr<SceneObject>(Vector2)>;

    static constexpr int UI_LAYER = 5;

    static GestureManager& Instance();

    void AddGesture(const std::shared_ptr<GestureRecognizer>& gesture);
    void RemoveGesture(const std::shared_ptr<GestureRecognizer>& gesture);
    const std::vector<std::shared_ptr<GestureRecognizer>>& Gestures() const { return _gestures; }

    void SetCaptureGestureHandler(CaptureHandler handler) { _captureHandler = std::move(handler); }
    void AddRaycaster(Raycaster raycaster) { _raycasters.push_back(std::move(raycaster)); }

    void TouchDown(int fingerId, Vector2 position);
    // A touch on a given object (an element found by name), raycasts skipped.
    void TouchDownOn(int fingerId, const std::shared_ptr<SceneObject>& object,
                     Vector2 position = {});
    void TouchMove(int fingerId, Vector2 position);
    // Several fingers that moved in the same frame, handed to each recogniser at once.
    void TouchesMove(const std::vector<std::pair<int, Vector2>>& moves);
    void TouchUp(int fingerId, Vector2 position);
    void TouchUp(int fingerId);
    // Down and up on the same spot, or on an object.
    void Tap(Vector2 position);
    void TapOn(const std::shared_ptr<SceneObject>& object);

    // Whether the last touch that went down was kept by the object under it.
    bool LastTouchCaptured() const { return _lastCaptured; }
    // Forgets gestures, handlers, raycasters and touches.
    void Clear();

private:
    struct TrackedTouch {
        Touch touch;
        bool captured = false;
    };

    void Begin(int fingerId, const std::shared_ptr<SceneObject>& hit, Vector2 position);
    std::shared_ptr<SceneObject> Raycast(Vector2 position) const;
    bool Captures(const std::shared_ptr<SceneObject>& hit) const;

    std::vector<std::shared_ptr<GestureRecognizer>> _gestures;
    std::vector<Raycaster> _raycasters;
    CaptureHandler _captureHandler;
    std::map<int, TrackedTouch> _touches;
    bool _lastCaptured = false;
};

}  // namespace Engine::Input
