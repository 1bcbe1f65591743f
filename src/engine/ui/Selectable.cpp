/*
 * Decides whether a widget takes input and picks the one state it shows from its pointer and
 * selection flags.
 */
#include "engine/ui/Selectable.h"

#include "engine/SceneObject.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine::UI {

bool Selectable::IsInteractable() const {
    const SceneObject* owner = ownerIfAlive();
    return _interactable && owner && CanvasGroup::InteractableFor(*owner);
}

Selectable::SelectionState Selectable::currentSelectionState() const {
    // The order is the priority: a disabled widget that is still pressed reports Disabled.
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (_pressed)
        return SelectionState::Pressed;
    if (_selected)
        return SelectionState::Selected;
    if (_hovered)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

}  // namespace Engine::UI
