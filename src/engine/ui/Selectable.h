#pragma once

#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

class Graphic;

// Base of the interactive widgets: interactable (also through CanvasGroups),
// and a visual state that follows the pointer.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
    // How the target graphic shows the state; kept for the templates that set it.
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };

    bool interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    // Interactable itself and in every group above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    Transition transition() const { return _transition; }
    void SetTransition(Transition transition) { _transition = transition; }
    // A press that started on this widget has not been released yet.
    bool isPointerDown() const { return _pressed; }
    bool isPointerInside() const { return _hovered; }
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
    Transition _transition = Transition::ColorTint;
    bool _pressed = false;
    bool _hovered = false;
    bool _selected = false;
    std::weak_ptr<Graphic> _targetGraphic;
};

}  // namespace Engine::UI
