/*
 * Holds two colours and weak links to a toggle and a text, and keeps neither object alive.
 */
#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Color.h"

namespace Engine::UI {
class Text;
class Toggle;
}  // namespace Engine::UI

namespace Vorn::Framework::UI {

// Colours its text by a toggle's state, from the toggle's first change on.
// Main thread only.
class SwitchTextColor : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::UI::Toggle> toggle() const { return _toggle.lock(); }
    // Only stores the link. The listener is added in the first OnEnable, so the toggle must be set
    // before that.
    void SetToggle(const std::shared_ptr<Engine::UI::Toggle>& toggle) { _toggle = toggle; }
    Engine::Color normal() const { return _normal; }
    void SetNormal(Engine::Color color) { _normal = color; }
    Engine::Color active() const { return _active; }
    void SetActive(Engine::Color color) { _active = color; }
    std::shared_ptr<Engine::UI::Text> label() const { return _label.lock(); }

    // Runs as the toggle's listener; does nothing when the text is missing or gone.
    void SwitchColor(bool isActive);

    std::string TypeName() const override { return "SwitchTextColor"; }
    void OnEnable() override;

private:
    std::weak_ptr<Engine::UI::Toggle> _toggle;
    // Both colours start white, so a change of state shows only once they differ.
    Engine::Color _normal = Engine::Color::white();
    Engine::Color _active = Engine::Color::white();
    std::weak_ptr<Engine::UI::Text> _label;
    bool _hooked = false;
};

}  // namespace Vorn::Framework::UI
