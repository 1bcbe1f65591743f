#pragma once

#include <memory>

#include "engine/ui/Toggle.h"

namespace Engine::UI {
class Text;
}

namespace Vorn::Framework::UI {

// A toggle with two captions: the highlight caption shows while it is on, the
// normal one while it is off (when a template binds OnValueChangedForText to
// the toggle's value change). Selection by keyboard or controller focus leaves
// no highlight. Main thread only.
class VornUIToggle : public Engine::UI::Toggle {
public:
    std::shared_ptr<Engine::UI::Text> NormalText() const { return _normalText.lock(); }
    void SetNormalText(const std::shared_ptr<Engine::UI::Text>& text) { _normalText = text; }
    std::shared_ptr<Engine::UI::Text> HigelightText() const { return _higelightText.lock(); }
    void SetHigelightText(const std::shared_ptr<Engine::UI::Text>& text) { _higelightText = text; }

    void OnValueChangedForText(bool active);

    std::string TypeName() const override { return "VornUIToggle"; }
    void OnSelect(Engine::UI::BaseEventData&) override {}
    void OnDeselect(Engine::UI::BaseEventData&) override {}

private:
    std::weak_ptr<Engine::UI::Text> _normalText;
    std::weak_ptr<Engine::UI::Text> _higelightText;
};

}  // namespace Vorn::Framework::UI
