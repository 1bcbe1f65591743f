#pragma once

#include "engine/Behaviour.h"

namespace Engine::UI {

// Marks a canvas as one the pointer reaches. The event system raycasts every
// enabled canvas, so this carries the settings windows give it and changes
// nothing else; windows and panels add it as they would on a device.
class GraphicRaycaster : public Behaviour {
public:
    bool ignoreReversedGraphics() const { return _ignoreReversedGraphics; }
    void SetIgnoreReversedGraphics(bool value) { _ignoreReversedGraphics = value; }
    std::string TypeName() const override { return "GraphicRaycaster"; }

private:
    bool _ignoreReversedGraphics = true;
};

}  // namespace Engine::UI
