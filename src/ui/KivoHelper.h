#pragma once

#include <memory>

#include "engine/Vector2.h"

namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework::UI {

// Sizes of rects as the screen shows them. Main thread only.
class KivoHelper {
public:
    // The size delta plus, on each axis whose anchors stretch, the root canvas's size delta.
    static Engine::Vector2 GetRealSize(const std::shared_ptr<Engine::UI::RectTransform>& rect);
    // The rect of the root canvas of the nearest canvas above `rect`, or null.
    static std::shared_ptr<Engine::UI::RectTransform> GetRootRectTransform(
        const std::shared_ptr<Engine::UI::RectTransform>& rect);
    // The size delta times the root canvas's scale factor.
    static Engine::Vector2 GetScreenSpaceSize(const std::shared_ptr<Engine::UI::RectTransform>& rect);
};

}  // namespace Vorn::Framework::UI
