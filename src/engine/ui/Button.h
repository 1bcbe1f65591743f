/*
 * Declares a selectable that turns pointer clicks and submits into one onClick event. Both
 * handlers end in the private Press, so the same conditions hold for both.
 */
#pragma once

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

// Calls onClick when clicked while interactable (or submitted).
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Vorn::Event<>& onClick() { return _onClick; }

    std::string TypeName() const override { return "Button"; }
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

private:
    void Press();
    Vorn::Event<> _onClick;
};

}  // namespace Engine::UI
