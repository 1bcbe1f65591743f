/*
 * Shifts the rects under a button while it is held and puts them back afterwards. The first
 * OnEnable fills two parallel vectors, rects and their resting positions, and Sink and Restore
 * work only from those records. Each pointer handler lets the base Button update its state first,
 * then picks Sink or Restore.
 */
#include "ui/TextOffsetButton.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void TextOffsetButton::Awake() { SetTransition(Transition::SpriteSwap); }

void TextOffsetButton::OnEnable() {
    // A second pass would append duplicates and could record sunk positions as resting ones.
    if (_collected) return;
    _collected = true;
    // The button's own rect comes first and stays put; its descendants move.
    for (const auto& rect : sceneObject()->GetComponentsInChildren<Engine::UI::RectTransform>()) {
        _transforms.push_back(rect);
        _origin.push_back(rect->anchoredPosition());
    }
}

void TextOffsetButton::Sink() {
    for (std::size_t i = 1; i < _transforms.size(); ++i) {
        // Counting from the recorded origin keeps repeated sinks from adding up: y 5 with offset
        // -14 gives -9 every time.
        if (auto rect = _transforms[i].lock()) rect->SetAnchoredPosition(_origin[i] + _offset);
    }
}

void TextOffsetButton::Restore() {
    for (std::size_t i = 1; i < _transforms.size(); ++i) {
        if (auto rect = _transforms[i].lock()) rect->SetAnchoredPosition(_origin[i]);
    }
}

void TextOffsetButton::OnPointerDown(Engine::UI::PointerEventData& eventData) {
    Button::OnPointerDown(eventData);
    if (IsInteractable()) Sink();
}

void TextOffsetButton::OnPointerEnter(Engine::UI::PointerEventData& eventData) {
    Button::OnPointerEnter(eventData);
    if (isPointerDown() && IsInteractable()) Sink();
}

void TextOffsetButton::OnPointerUp(Engine::UI::PointerEventData& eventData) {
    Button::OnPointerUp(eventData);
    // Not tied to IsInteractable, so a button disabled while held still gets its caption back.
    Restore();
}

void TextOffsetButton::OnPointerExit(Engine::UI::PointerEventData& eventData) {
    Button::OnPointerExit(eventData);
    Restore();
}

}  // namespace Vorn::Framework::UI
