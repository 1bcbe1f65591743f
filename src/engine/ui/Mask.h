#pragma once

#include "engine/Behaviour.h"

namespace Engine::UI {

// Clips its children (drawing and pointer hits) to its object's graphic rect.
class Mask : public Behaviour {
public:
    bool showMaskGraphic() const { return _showMaskGraphic; }
    void SetShowMaskGraphic(bool show) { _showMaskGraphic = show; }
    std::string TypeName() const override { return "Mask"; }

private:
    bool _showMaskGraphic = true;
};

// Clips its children to its rect without needing a graphic.
class RectMask2D : public Behaviour {
public:
    std::string TypeName() const override { return "RectMask2D"; }
};

}  // namespace Engine::UI
