/*
 * Converts between screen pixels and points on a rect's plane, and tests whether a pixel hits a
 * rect. Every query ends in ScreenPointToLocal, which either takes pixels as world coordinates or
 * casts a ray from the canvas's camera. Overloads without a canvas look it up through the rect's
 * ancestors.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

// The search begins at the rect's own object and stops at the nearest canvas, then answers with
// that canvas's root; null when no ancestor has one.
std::shared_ptr<Canvas> CanvasOf(const RectTransform& rect) {
    for (auto t = rect.transform(); t; t = t->parent()) {
        if (auto owner = t->sceneObject()) {
            if (auto canvas = owner->GetComponent<Canvas>())
                return canvas->rootCanvas();
        }
    }
    return nullptr;
}

std::optional<Vector2> ScreenPointToLocal(const RectTransform& rect, const Camera* camera,
                                          Vector2 screenPoint) {
    // Without a camera one pixel is one world unit, so the point only needs the rect's depth.
    if (!camera) {
        Vector3 local =
            rect.InverseTransformPoint({screenPoint.x, screenPoint.y, rect.position().z});
        return Vector2{local.x, local.y};
    }
    Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    Vector3 normal = rect.forward();
    float along = Vector3::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f)
        return std::nullopt;
    // Distance along the ray to the plane: a plane 10 ahead met with along = 0.8 is hit at 12.5. A
    // flipped normal changes both signs, so a rect seen from behind gives the same result.
    float distance = Vector3::Dot(rect.position() - ray.origin, normal) / along;
    if (distance < 0)
        return std::nullopt;
    Vector3 local = rect.InverseTransformPoint(ray.GetPoint(distance));
    return Vector2{local.x, local.y};
}

}  // namespace

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(
    const RectTransform& rect, Vector2 screenPoint) {
    // A rect under no canvas is still converted, as if there were no camera, whereas
    // RectangleContainsScreenPoint reports a miss for it.
    auto canvas = CanvasOf(rect);
    if (!canvas)
        return ScreenPointToLocal(rect, nullptr, screenPoint);
    return ScreenPointToLocalPointInRectangle(rect, *canvas, screenPoint);
}

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(
    const RectTransform& rect, const Canvas& canvas, Vector2 screenPoint) {
    auto camera = canvas.viewCamera();
    return ScreenPointToLocal(rect, camera.get(), screenPoint);
}

std::optional<Vector3> RectTransformUtility::ScreenPointToWorldPointInRectangle(
    const RectTransform& rect, Vector2 screenPoint) {
    auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint);
    if (!local)
        return std::nullopt;
    return rect.TransformPoint({local->x, local->y, 0});
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screenPoint) {
    auto canvas = CanvasOf(rect);
    return canvas && RectangleContainsScreenPoint(rect, *canvas, screenPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        const Canvas& canvas, Vector2 screenPoint) {
    auto local = ScreenPointToLocalPointInRectangle(rect, canvas, screenPoint);
    if (!local)
        return false;
    // Both are relative to the pivot, and the borders count as inside: a 100 wide rect with pivot
    // 0.5 accepts x from -50 to 50.
    Rect area = rect.rect();
    return local->x >= area.xMin() && local->x <= area.xMax() && local->y >= area.yMin() &&
           local->y <= area.yMax();
}

}  // namespace Engine::UI
