#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Vector2.h"

namespace Engine::UI {
class CanvasGroup;
class RectTransform;
}  // namespace Engine::UI

namespace Vorn::Framework {

// Fades a cell by where it sits in the enclosing scroll view: opaque at the
// top (or right) edge, transparent toward the bottom (or left) edge.
// Main thread only.
class UIScrollCellAlphaChange : public Engine::Behaviour {
public:
    enum class Direction { Vertical = 0, Horizontal = 1 };

    Direction direction = Direction::Vertical;
    std::shared_ptr<Engine::UI::CanvasGroup> canvasGroup;
    std::shared_ptr<Engine::UI::RectTransform> rectTransformScroll;
    Engine::Vector2 screenPos;
    Engine::Vector2 localPos;
    float alhpa = 1;

    std::string TypeName() const override { return "UIScrollCellAlphaChange"; }
    void Start() override;
    void Update() override;
};

}  // namespace Vorn::Framework
