/*
 * Keeps a switch, its checkmark and its group in step. Changes of state run through Set, which
 * updates the checkmark, has the group turn the others off and then raises the event; the group
 * does its part by calling back into those toggles' setters.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/Graphic.h"

namespace Engine::UI {

void Toggle::SetGroup(const std::shared_ptr<ToggleGroup>& group) {
    // Leaving the old group first keeps a toggle from being listed twice when the same group is
    // set again.
    if (auto old = _group.lock())
        old->Unregister(this);
    _group = group;
    if (group) {
        group->Register(std::static_pointer_cast<Toggle>(shared_from_this()));
        if (_isOn)
            group->NotifyToggleOn(this, true);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on)
        return;
    auto owningGroup = group();
    // In a group that forbids it, the one toggle that is on stays on.
    if (!on && owningGroup && !owningGroup->allowSwitchOff() &&
        owningGroup->ActiveToggles().size() <= 1)
        return;
    // Written before anyone is told, so the group and the listeners see the new state.
    _isOn = on;
    ShowGraphic();
    if (on && owningGroup)
        owningGroup->NotifyToggleOn(this, notify);
    if (notify)
        _onValueChanged.Invoke(_isOn);
}

void Toggle::SetGraphic(const std::shared_ptr<Graphic>& graphic) {
    _graphic = graphic;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (auto check = graphic())
        check->SetEnabled(_isOn);
}

// Clicks and submits stop here on a disabled toggle; SetIsOn called from code does not.
void Toggle::InternalToggle() {
    if (isActiveAndEnabled() && IsInteractable())
        SetIsOn(!_isOn);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left)
        InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::OnDestroy() {
    if (auto old = _group.lock())
        old->Unregister(this);
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

// Goes by isOn alone, so a disabled toggle that is on counts. The result is a snapshot, which
// callers can loop over while toggles change.
std::vector<std::shared_ptr<Toggle>> ToggleGroup::ActiveToggles() const {
    std::vector<std::shared_ptr<Toggle>> on;
    for (const auto& weak : _toggles) {
        auto toggle = weak.lock();
        if (!Object::IsNull(toggle) && toggle->isOn())
            on.push_back(toggle);
    }
    return on;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool allowed = _allowSwitchOff;
    // Raised for the loop because Set would otherwise keep the last toggle on; the old setting is
    // put back afterwards.
    _allowSwitchOff = true;
    for (const auto& toggle : ActiveToggles()) {
        if (sendCallback) {
            toggle->SetIsOn(false);
        } else {
            toggle->SetIsOnWithoutNotify(false);
        }
    }
    _allowSwitchOff = allowed;
}

void ToggleGroup::Register(const std::shared_ptr<Toggle>& toggle) {
    _toggles.push_back(toggle);
}

// Clears out entries whose toggle is gone as well.
void ToggleGroup::Unregister(const Toggle* toggle) {
    std::erase_if(_toggles, [toggle](const auto& weak) {
        return weak.lock().get() == toggle || weak.expired();
    });
}

void ToggleGroup::NotifyToggleOn(const Toggle* toggleOn, bool sendCallback) {
    bool allowed = _allowSwitchOff;
    _allowSwitchOff = true;
    for (const auto& toggle : ActiveToggles()) {
        if (toggle.get() == toggleOn)
            continue;
        if (sendCallback) {
            toggle->SetIsOn(false);
        } else {
            toggle->SetIsOnWithoutNotify(false);
        }
    }
    _allowSwitchOff = allowed;
}

}  // namespace Engine::UI
