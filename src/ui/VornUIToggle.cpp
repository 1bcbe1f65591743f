/*
 * Switches the two captions' objects in opposite directions; a caption that is unset or gone is
 * skipped, and the other still switches.
 */
#include "ui/VornUIToggle.h"

#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace Vorn::Framework::UI {

void VornUIToggle::OnValueChangedForText(bool active) {
    if (auto highlight = HigelightText(); highlight && highlight->sceneObject()) highlight->sceneObject()->SetActive(active);
    if (auto normal = NormalText(); normal && normal->sceneObject()) normal->sceneObject()->SetActive(!active);
}

}  // namespace Vorn::Framework::UI
