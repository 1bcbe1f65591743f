/*
 * Routes left clicks and submits through Press, which raises onClick only while the button is
 * active, enabled and interactable.
 */
#include "engine/ui/Button.h"

namespace Engine::UI {

void Button::Press() {
    if (isActiveAndEnabled() && IsInteractable())
        _onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left)
        Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

}  // namespace Engine::UI
