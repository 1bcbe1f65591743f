#pragma once

#include <memory>
#include <vector>

#include "engine/Vector2.h"

namespace Engine {
class SceneObject;
}

namespace Engine::UI {

// What a raycast found under a point: the object and its place in the draw order.
struct RaycastResult {
    std::shared_ptr<SceneObject> gameObject;
    bool overlay = false;  // on a canvas over the cameras' pictures
    int sortingOrder = 0;
    int depth = 0;
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr; }
};

// Data every UI event carries; a handler may mark it used.
class BaseEventData {
public:
    virtual ~BaseEventData() = default;
    bool used() const { return _used; }
    void Use() { _used = true; }
    void Reset() { _used = false; }

private:
    bool _used = false;
};

// One pointer (finger or mouse button) as the event system tracks it.
class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    int clickCount = 0;
    float clickTime = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    std::shared_ptr<SceneObject> pointerEnter;
    std::shared_ptr<SceneObject> pointerPress;
    std::shared_ptr<SceneObject> rawPointerPress;
    std::shared_ptr<SceneObject> lastPress;
    std::shared_ptr<SceneObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<std::shared_ptr<SceneObject>> hovered;

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
};

}  // namespace Engine::UI
