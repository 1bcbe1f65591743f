/*
 * Keeps one state record per pointer id, so that a press, the moves after it and the release work
 * on the same data. PointerDown picks the press and drag objects from a raycast, PointerMove may
 * turn the press into a drag, and PointerUp decides on click and drop and then clears both, so the
 * calls must come in that order. ExecuteEvents makes the handler calls, either on one object or on
 * the first handler at or above the hit. Text and keys skip the raycast and go to the selected
 * object. A list of enabled systems, shared by all instances, backs current().
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <functional>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

// Holds weak pointers, so being listed does not keep a system alive. OnEnable appends, so the list
// runs from the earliest enabled to the latest.
std::vector<std::weak_ptr<EventSystem>>& Enabled() {
    static std::vector<std::weak_ptr<EventSystem>> systems;
    return systems;
}

}  // namespace

std::shared_ptr<EventSystem> EventSystem::current() {
    // Destroyed systems go first; the loop below relies on this when it dereferences lock()
    // without a null check.
    std::erase_if(Enabled(), [](const auto& weak) { return Object::IsNull(weak.lock()); });
    // Walks from the back, so the system enabled last wins when several are active.
    for (auto it = Enabled().rbegin(); it != Enabled().rend(); ++it) {
        auto system = it->lock();
        if (system->isActiveAndEnabled())
            return system;
    }
    return nullptr;
}

void EventSystem::OnEnable() {
    // shared_from_this needs the component to be owned by a shared_ptr already when it is enabled.
    Enabled().push_back(std::static_pointer_cast<EventSystem>(shared_from_this()));
}

void EventSystem::OnDisable() {
    std::erase_if(Enabled(), [this](const auto& weak) { return weak.lock().get() == this; });
}

// Selecting the object that is already selected sends nothing. Otherwise the old object hears
// OnDeselect while it is still the current selection, and the new one hears OnSelect after the
// change. Null just clears the selection.
void EventSystem::SetSelectedGameObject(const std::shared_ptr<SceneObject>& selected) {
    if (selected == _selected)
        return;
    BaseEventData data;
    if (_selected)
        ExecuteEvents::Execute<IDeselectHandler>(_selected,
                                                 [&](IDeselectHandler& h) { h.OnDeselect(data); });
    _selected = selected;
    if (_selected)
        ExecuteEvents::Execute<ISelectHandler>(_selected,
                                               [&](ISelectHandler& h) { h.OnSelect(data); });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
    // Hits are tested against the rects as the layout leaves them.
    LayoutRebuilder::PerformUpdate();
    std::vector<RaycastResult> results;
    // Counts graphics in visiting order over all canvases, parents before children and earlier
    // siblings before later ones, so a higher number means drawn later. Graphics that are skipped
    // below still count, which leaves gaps but keeps the order.
    int depth = 0;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(const std::shared_ptr<Transform>&)> visit =
        [&](const std::shared_ptr<Transform>& t) {
            auto owner = t->sceneObject();
            // Returning here skips the whole subtree, as nothing below an inactive object can be
            // hit.
            if (!owner || !owner->activeInHierarchy())
                return;
            for (const auto& graphic : owner->GetComponents<Graphic>()) {
                ++depth;
                if (!graphic->isActiveAndEnabled() || !graphic->raycastTarget())
                    continue;
                if (!CanvasGroup::BlocksRaycastsFor(*owner) || !graphic->Raycast(point))
                    continue;
                auto canvas = graphic->canvas();
                // A graphic without a canvas ranks as non-overlay with sorting order 0.
                results.push_back({owner, canvas && canvas->isOverlay(),
                                   canvas ? canvas->effectiveSortingOrder() : 0, depth, point});
            }
            for (const auto& child : t->children())
                visit(child);
        };
    for (const auto& canvas : Canvas::AllCanvases()) {
        // Nested canvases are reached through their root's tree; starting from them too would list
        // their graphics twice.
        if (canvas->isRootCanvas())
            visit(canvas->transform());
    }
    // Frontmost first: overlay canvases before others, then the higher sorting order, then the
    // later drawn. An overlay hit of order 0 thus precedes a non-overlay hit of order 5, and in
    // one canvas depth 7 precedes depth 3.
    std::stable_sort(results.begin(), results.end(),
                     [](const RaycastResult& a, const RaycastResult& b) {
                         if (a.overlay != b.overlay)
                             return a.overlay;
                         if (a.sortingOrder != b.sortingOrder)
                             return a.sortingOrder > b.sortingOrder;
                         return a.depth > b.depth;
                     });
    return results;
}

std::shared_ptr<SceneObject> EventSystem::Raycast(Vector2 point) const {
    auto results = RaycastAll(point);
    return results.empty() ? nullptr : results.front().gameObject;
}

// Creates the state on first use of an id. References into a std::map survive later insertions, so
// callers can hold this one while handlers bring in other pointer ids.
PointerEventData& EventSystem::Pointer(int pointerId) {
    auto& pointer = _pointers[pointerId];
    pointer.pointerId = pointerId;
    return pointer;
}

// Compares the chain of objects from the hit up to the root with the chain stored last time.
// Moving from one button to its sibling in a panel exits the first and enters the second, while
// the panel, being in both chains, hears nothing. A null hit gives an empty chain, so everything
// hovered is exited.
void EventSystem::UpdateHover(PointerEventData& pointer, const std::shared_ptr<SceneObject>& hit) {
    // Exit what is no longer under the pointer (innermost first), enter what is new.
    std::vector<std::shared_ptr<SceneObject>> now;
    for (auto t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        if (auto owner = t->sceneObject())
            now.push_back(owner);
    }
    for (const auto& old : pointer.hovered) {
        if (std::find(now.begin(), now.end(), old) == now.end()) {
            ExecuteEvents::Execute<IPointerExitHandler>(
                old, [&](IPointerExitHandler& h) { h.OnPointerExit(pointer); });
        }
    }
    // The chain is stored innermost first, so walking it backwards enters parents before their
    // children.
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        if (std::find(pointer.hovered.begin(), pointer.hovered.end(), *it) ==
            pointer.hovered.end()) {
            ExecuteEvents::Execute<IPointerEnterHandler>(
                *it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(pointer); });
        }
    }
    // Replaced only after the calls, so handlers still see the previous chain in hovered.
    pointer.hovered = now;
    pointer.pointerEnter = hit;
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
    auto& pointer = Pointer(pointerId);
    pointer.Reset();
    pointer.delta = position - pointer.position;
    pointer.position = position;
    pointer.pressPosition = position;
    auto results = RaycastAll(position);
    RaycastResult hit = results.empty() ? RaycastResult{} : results.front();
    pointer.pointerCurrentRaycast = hit;
    pointer.pointerPressRaycast = hit;
    UpdateHover(pointer, hit.gameObject);
    pointer.eligibleForClick = true;
    // Hover handlers above saw the jump to the press point; the press itself is reported without
    // movement.
    pointer.delta = {};
    pointer.dragging = false;

    // The press belongs to the object that handled it, often a parent of the one hit. Without a
    // down handler the nearest click handler takes it, so that PointerUp can still match it and
    // send a click.
    auto pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit.gameObject, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer); });
    if (!pressed)
        pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.gameObject);

    float now = Time::realtimeSinceStartup();
    // Time is measured from press to press, on the same object. With the limit at 0.3, presses at
    // 1.0 s and 1.2 s give a count of 2, and a third at 1.6 s starts again at 1.
    if (pressed && pressed == pointer.lastPress && now - pointer.clickTime < _doubleClickTime) {
        ++pointer.clickCount;
    } else {
        pointer.clickCount = 1;
    }
    pointer.clickTime = now;
    pointer.pointerPress = pressed;
    pointer.rawPointerPress = hit.gameObject;
    // Found separately from the press, so a button inside a scrolling area can be the press object
    // while the area is the drag object. The drag only starts once PointerMove passes the
    // threshold.
    pointer.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(hit.gameObject);
    if (pointer.pointerDrag) {
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            pointer.pointerDrag,
            [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(pointer); });
    }
    // A press on nothing selectable ends the selection (an input field stops editing).
    SetSelectedGameObject(ExecuteEvents::GetEventHandler<ISelectHandler>(hit.gameObject));
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
    auto& pointer = Pointer(pointerId);
    pointer.delta = position - pointer.position;
    pointer.position = position;
    auto results = RaycastAll(position);
    pointer.pointerCurrentRaycast = results.empty() ? RaycastResult{} : results.front();
    UpdateHover(pointer, pointer.pointerCurrentRaycast.gameObject);
    // Without a drag object a move only updates position and hover.
    if (!pointer.pointerDrag)
        return;
    if (!pointer.dragging) {
        // Distance is taken from the press point, not from the last move, so slow movement adds
        // up. With a threshold of 10, a press at (0, 0) moved to (6, 8) is exactly 10 away and
        // starts the drag.
        bool pastThreshold =
            !pointer.useDragThreshold || Vector2::Distance(pointer.pressPosition, position) >=
                                             static_cast<float>(_dragThreshold);
        if (!pastThreshold)
            return;
        ExecuteEvents::Execute<IBeginDragHandler>(
            pointer.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer); });
        pointer.dragging = true;
        // A drag that started on a pressed object is no click.
        if (pointer.pointerPress != pointer.pointerDrag) {
            // The press object is released now, and clearing it keeps PointerUp from sending a
            // second up or a click. When one object takes both press and drag this branch is
            // skipped, and it keeps its press.
            ExecuteEvents::Execute<IPointerUpHandler>(
                pointer.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer); });
            pointer.eligibleForClick = false;
            pointer.pointerPress = nullptr;
            pointer.rawPointerPress = nullptr;
        }
    }
    // The move that begins the drag also gets here, so OnBeginDrag is followed at once by the
    // first OnDrag.
    ExecuteEvents::Execute<IDragHandler>(pointer.pointerDrag,
                                         [&](IDragHandler& h) { h.OnDrag(pointer); });
}

void EventSystem::PointerUp(int pointerId, Vector2 position) {
    // Catches up with a release at a new place, so hover, hit and drag are current. At an
    // unchanged position the stored raycast is reused.
    if (position.x != Pointer(pointerId).position.x ||
        position.y != Pointer(pointerId).position.y) {
        PointerMove(pointerId, position);
    }
    auto& pointer = Pointer(pointerId);
    auto hit = pointer.pointerCurrentRaycast.gameObject;
    if (pointer.pointerPress) {
        ExecuteEvents::Execute<IPointerUpHandler>(
            pointer.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer); });
    }
    auto clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    // A click needs the release over the same click handler that took the press; pressing one
    // button and releasing over another clicks neither.
    if (pointer.pointerPress && pointer.pointerPress == clickHandler && pointer.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(
            clickHandler, [&](IPointerClickHandler& h) { h.OnPointerClick(pointer); });
    }
    if (pointer.pointerDrag && pointer.dragging) {
        // The drop goes to what lies under the release, and comes before the dragged object's
        // OnEndDrag.
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit,
                                                      [&](IDropHandler& h) { h.OnDrop(pointer); });
        ExecuteEvents::Execute<IEndDragHandler>(pointer.pointerDrag,
                                                [&](IEndDragHandler& h) { h.OnEndDrag(pointer); });
    }
    // Remembered for the double click test in PointerDown. A press that a drag cancelled is null
    // here and leaves the earlier value.
    pointer.lastPress = pointer.pointerPress ? pointer.pointerPress : pointer.lastPress;
    pointer.eligibleForClick = false;
    pointer.pointerPress = nullptr;
    pointer.rawPointerPress = nullptr;
    pointer.pointerDrag = nullptr;
    pointer.dragging = false;
}

void EventSystem::Scroll(Vector2 position, Vector2 delta) {
    // Scrolling uses its own id, -1, so it does not disturb the press or drag state of the
    // pointers with other ids.
    auto& pointer = Pointer(-1);
    pointer.position = position;
    pointer.scrollDelta = delta;
    auto results = RaycastAll(position);
    pointer.pointerCurrentRaycast = results.empty() ? RaycastResult{} : results.front();
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(
        pointer.pointerCurrentRaycast.gameObject, [&](IScrollHandler& h) { h.OnScroll(pointer); });
    pointer.scrollDelta = {};
}

void EventSystem::Click(Vector2 position) {
    PointerDown(0, position);
    PointerUp(0, position);
}

void EventSystem::Drag(Vector2 from, Vector2 to, int steps) {
    PointerDown(0, from);
    // Splits the way evenly: from x = 0 to x = 100 in 5 steps the moves land on 20, 40, 60, 80 and
    // 100. A step count below 1 is treated as 1, which also avoids dividing by zero.
    for (int i = 1; i <= std::max(steps, 1); ++i) {
        PointerMove(0,
                    Vector2::Lerp(from, to,
                                  static_cast<float>(i) / static_cast<float>(std::max(steps, 1))));
    }
    PointerUp(0, to);
}

void EventSystem::TypeText(const std::string& text) {
    // Execute does not climb to parents, so the text input must sit on the selected object itself.
    ExecuteEvents::Execute<ITextInputHandler>(_selected,
                                              [&](ITextInputHandler& h) { h.OnTextInput(text); });
}

void EventSystem::ComposeText(const std::string& composition, int cursor) {
    ExecuteEvents::Execute<ITextInputHandler>(
        _selected, [&](ITextInputHandler& h) { h.OnTextComposition(composition, cursor); });
}

void EventSystem::PressKey(TextInputKey key) {
    ExecuteEvents::Execute<ITextInputHandler>(_selected,
                                              [&](ITextInputHandler& h) { h.OnTextInputKey(key); });
}

// Averages the rect's four corners after mapping them to the screen with the nearest canvas at or
// above the object. Corner x values 10, 10, 50 and 50 give 30. Without a canvas the world corners
// count as screen positions, and without a RectTransform the result is the zero point.
Vector2 EventSystem::ScreenCenterOf(const SceneObject& object) {
    auto rect = ComponentCast<RectTransform>(object.transform());
    if (!rect)
        return {};
    std::shared_ptr<Canvas> canvas;
    for (auto t = object.transform(); t && !canvas; t = t->parent()) {
        if (t->sceneObject())
            canvas = t->sceneObject()->GetComponent<Canvas>();
    }
    Vector3 sum;
    for (const auto& corner : rect->GetWorldCorners())
        sum += canvas ? canvas->WorldToScreen(corner) : corner;
    return {sum.x / 4, sum.y / 4};
}

}  // namespace Engine::UI
