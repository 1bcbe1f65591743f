#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Vector2.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

namespace Engine::UI {

// Turns injected pointer input into UI events: raycasts every enabled canvas
// front to back (canvas sorting order, then draw order), tracks enter and exit,
// press, click (with a click count for double clicks), the drag sequence after
// the drag threshold, drop and scroll. Graphics hit only when active, enabled,
// marked as raycast targets, inside their masks and not under a CanvasGroup that
// stops raycasts. Main thread only.
class EventSystem : public Behaviour {
public:
    // The enabled event system, or null.
    static std::shared_ptr<EventSystem> current();

    int pixelDragThreshold() const { return _dragThreshold; }
    void SetPixelDragThreshold(int pixels) { _dragThreshold = pixels; }
    // Two clicks closer than this (seconds, real time) count as a double click.
    float doubleClickTime() const { return _doubleClickTime; }
    void SetDoubleClickTime(float seconds) { _doubleClickTime = seconds; }
    std::shared_ptr<SceneObject> currentSelectedGameObject() const { return _selected; }
    void SetSelectedGameObject(const std::shared_ptr<SceneObject>& selected);

    // Every graphic under the point, frontmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    // The frontmost object under the point, or null.
    std::shared_ptr<SceneObject> Raycast(Vector2 screenPoint) const;

    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);
    void Scroll(Vector2 position, Vector2 delta);
    // Down and up at one point.
    void Click(Vector2 position);
    // Centre of an object's rect on screen (where ClickOn presses).
    static Vector2 ScreenCenterOf(const SceneObject& object);
    void ClickOn(const SceneObject& object) { Click(ScreenCenterOf(object)); }
    // Presses at `from`, moves in `steps` equal moves to `to`, releases there.
    void Drag(Vector2 from, Vector2 to, int steps = 5);
    // Keyboard input for the selected object; nothing without a text input there.
    void TypeText(const std::string& text);
    void PressKey(TextInputKey key);
    // An input method's composition (IME): shown, not yet typed.
    void ComposeText(const std::string& composition, int cursor);

    std::string TypeName() const override { return "EventSystem"; }
    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData& Pointer(int pointerId);
    void UpdateHover(PointerEventData& pointer, const std::shared_ptr<SceneObject>& hit);

    int _dragThreshold = 10;
    float _doubleClickTime = 0.3f;
    std::shared_ptr<SceneObject> _selected;
    std::map<int, PointerEventData> _pointers;
};

}  // namespace Engine::UI
