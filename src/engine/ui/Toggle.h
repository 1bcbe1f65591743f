/*
 * Declares a switch and the group that ties several together. The links run both ways through weak
 * pointers, so neither side keeps the other alive and each link has to be locked before use.
 */
#pragma once

#include <memory>
#include <vector>

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class ToggleGroup;

// An on/off switch; in a group, turning one on turns the others off.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    bool isOn() const { return _isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    // Silent for the toggles the group turns off in response as well, since Set passes the flag
    // on.
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    std::shared_ptr<ToggleGroup> group() const { return _group.lock(); }
    void SetGroup(const std::shared_ptr<ToggleGroup>& group);
    Vorn::Event<bool>& onValueChanged() { return _onValueChanged; }
    // The checkmark: shown exactly while the toggle is on.
    std::shared_ptr<Graphic> graphic() const { return _graphic.lock(); }
    void SetGraphic(const std::shared_ptr<Graphic>& graphic);

    std::string TypeName() const override { return "Toggle"; }
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnDestroy() override;

private:
    void Set(bool on, bool notify);
    void InternalToggle();
    void ShowGraphic();

    // Starts on, so a toggle that joins a group before being set off turns the group's others off.
    bool _isOn = true;
    std::weak_ptr<ToggleGroup> _group;
    std::weak_ptr<Graphic> _graphic;
    Vorn::Event<bool> _onValueChanged;
};

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff() const { return _allowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { _allowSwitchOff = allow; }
    bool AnyTogglesOn() const;
    std::vector<std::shared_ptr<Toggle>> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

    std::string TypeName() const override { return "ToggleGroup"; }

private:
    // Toggle registers itself and reports to its group; membership changes through
    // Toggle::SetGroup.
    friend class Toggle;
    void Register(const std::shared_ptr<Toggle>& toggle);
    void Unregister(const Toggle* toggle);
    void NotifyToggleOn(const Toggle* toggle, bool sendCallback);

    std::vector<std::weak_ptr<Toggle>> _toggles;
    // While false, Toggle::Set refuses to turn off the last toggle that is on.
    bool _allowSwitchOff = false;
};

}  // namespace Engine::UI
