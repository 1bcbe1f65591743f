/*
 * Works out rect sizes from the size delta and the canvases above a rect. CanvasAbove climbs the
 * parent chain to the nearest enabled canvas; its root canvas then gives the size added on
 * stretched axes or the scale factor.
 */
#include "ui/KivoHelper.h"

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

namespace {

// The nearest enabled canvas on `from` or above it.
std::shared_ptr<Engine::UI::Canvas> CanvasAbove(std::shared_ptr<Engine::Transform> from) {
    for (; from; from = from->parent()) {
        auto owner = from->sceneObject();
        if (!owner) break;
        auto canvas = owner->GetComponent<Engine::UI::Canvas>();
        if (canvas && canvas->enabled()) return canvas;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Engine::UI::RectTransform> KivoHelper::GetRootRectTransform(
    const std::shared_ptr<Engine::UI::RectTransform>& rect) {
    if (Engine::Object::IsNull(rect)) return nullptr;
    // Starts at the parent, so a canvas on the rect itself is not counted.
    auto canvas = CanvasAbove(rect->parent());
    if (!canvas) return nullptr;
    return std::dynamic_pointer_cast<Engine::UI::RectTransform>(canvas->rootCanvas()->transform());
}

Engine::Vector2 KivoHelper::GetRealSize(const std::shared_ptr<Engine::UI::RectTransform>& rect) {
    if (Engine::Object::IsNull(rect)) return {};
    Engine::Vector2 size = rect->sizeDelta();
    bool stretchesX = rect->anchorMin().x != rect->anchorMax().x;
    bool stretchesY = rect->anchorMin().y != rect->anchorMax().y;
    // With no stretched axis the size delta is the answer, and no canvas is needed.
    if (!stretchesX && !stretchesY) return size;
    auto root = GetRootRectTransform(rect);
    if (!root) return {0, 0};
    // On a stretched axis the delta is relative: -100 under a root 1280 wide gives 1180.
    if (stretchesX) size.x += root->sizeDelta().x;
    if (stretchesY) size.y += root->sizeDelta().y;
    return size;
}

Engine::Vector2 KivoHelper::GetScreenSpaceSize(const std::shared_ptr<Engine::UI::RectTransform>& rect) {
    if (Engine::Object::IsNull(rect)) return {};
    // Starts at the rect itself, unlike GetRootRectTransform; without a canvas the factor is 1.
    auto canvas = CanvasAbove(rect);
    float factor = canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f;
    return rect->sizeDelta() * factor;
}

}  // namespace Vorn::Framework::UI
