/*
 * Keeps a weak reference to the object's RectTransform, empty when the transform is another kind.
 */
#include "ui/UI_CalculateBoundingBox.h"

#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void UI_CalculateBoundingBox::Awake() {
    _rectTransform = std::dynamic_pointer_cast<Engine::UI::RectTransform>(transform());
}

}  // namespace Vorn::Framework::UI
