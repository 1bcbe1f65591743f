#pragma once

#include "engine/Behaviour.h"

namespace Engine::UI {

// Clips its children to its object's graphic: drawn, they show only where the
// graphic's sprite is not clear (its rect when it has no sprite); pointer hits
// are clipped to the rect.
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
