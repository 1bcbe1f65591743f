#pragma once

#include "engine/ui/GraphicRaycaster.h"

namespace Vorn::Framework::UI {

// The game's graphic raycaster; it behaves as the toolkit's.
class UIRayCaster : public Engine::UI::GraphicRaycaster {
public:
    std::string TypeName() const override { return "UIRayCaster"; }
};

}  // namespace Vorn::Framework::UI
