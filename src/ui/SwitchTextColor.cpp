/*
 * Recolours a text whenever its toggle changes, through a listener added on the first enable.
 */
#include "ui/SwitchTextColor.h"

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace Vorn::Framework::UI {

void SwitchTextColor::OnEnable() {
    if (_hooked) return;
    // Set before the toggle is looked up, so later enables neither add a second listener nor log
    // the error again.
    _hooked = true;
    _label = GetComponent<Engine::UI::Text>();
    auto owner = toggle();
    if (!owner) {
        Engine::Debug::LogError("SwitchTextColor on '" + sceneObject()->name() + "' has no toggle; its colour stays");
        return;
    }
    owner->onValueChanged().Add(Vorn::Delegate<void(bool)>(this, &SwitchTextColor::SwitchColor));
}

void SwitchTextColor::SwitchColor(bool isActive) {
    if (auto text = label()) text->SetColor(isActive ? _active : _normal);
}

}  // namespace Vorn::Framework::UI
