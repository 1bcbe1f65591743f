/*
 * Wires a toggle's value change to an animator state and an object's visibility, with Init binding
 * and OnEnable applying the current state.
 */
#include "ui/UIToggleTransition.h"

#include "engine/SceneObject.h"
#include "engine/render/Animator.h"
#include "engine/ui/Toggle.h"

namespace Vorn::Framework::UI {

void UIToggleTransition::Init() {
    _animator = GetComponent<Engine::Animator>();
    auto own = GetComponent<Engine::UI::Toggle>();
    Vorn::Delegate<void(bool)> follow(this, &UIToggleTransition::OnValueChanged);
    // A second Init follows the toggle once, not twice.
    if (auto previous = toggle()) previous->onValueChanged().Remove(follow);
    // Replaced only after the removal above, which has to reach the toggle followed until now.
    _toggle = own;
    if (own) own->onValueChanged().Add(follow);
}

void UIToggleTransition::OnEnable() {
    // The delegate runs only on a change, so the present state is applied here.
    if (auto own = toggle()) OnValueChanged(own->isOn());
}

void UIToggleTransition::OnValueChanged(bool isSelected) {
    if (auto own = animator()) own->Play(isSelected ? _selectedTrigger : _unselectedTrigger);
    if (auto shown = selectedObj()) shown->SetActive(isSelected);
}

}  // namespace Vorn::Framework::UI
