#pragma once

#include "engine/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {

class Graphic;

// Base of the interactive widgets: interactable (also through CanvasGroups),
// and a visual state that follows the pointer.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    // Interactable itself and in every group above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    std::shared_ptr<Graphic> targetGraphic() const { return _targetGraphic.lock(); }
    void SetTargetGraphic(const std::shared_ptr<Graphic>& graphic) { _targetGraphic = graphic; }

    std::string TypeName() const override { return "Selectable"; }

    void OnPointerDown(PointerEventData&) override { _pressed = true; }
    void OnPointerUp(PointerEventData&) override { _pressed = false; }
    void OnPointerEnter(PointerEventData&) override { _hovered = true; }
    void OnPointerExit(PointerEventData&) override { _hovered = false; }
    void OnSelect(BaseEventData&) override { _selected = true; }
    void OnDeselect(BaseEventData&) override { _selected = false; }

private:
    bool _interactable = true;
    bool _pressed = false;
    bool _hovered = false;
    bool _selected = false;
    std::weak_ptr<Graphic> _targetGraphic;
};

}  // namespace Engine::UI
