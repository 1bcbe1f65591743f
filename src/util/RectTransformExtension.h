#pragma once

#include <memory>

// Layout helpers for UI rect transforms. Main thread only.
namespace Engine::UI {
class RectTransform;
}  // namespace Engine::UI

namespace Vorn {

class RectTransformExtension {
public:
    // Makes the rect fill its parent exactly: zero insets and sizes from every
    // edge, anchors at the parent's corners.
    static void NormalizeRectTransform(const std::shared_ptr<Engine::UI::RectTransform>& tf);
};

}  // namespace Vorn
