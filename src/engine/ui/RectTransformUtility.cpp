#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

std::shared_ptr<Canvas> CanvasOf(const RectTransform& rect) {
    for (auto t = rect.transform(); t; t = t->parent()) {
        if (auto owner = t->sceneObject()) {
            if (auto canvas = owner->GetComponent<Canvas>()) return canvas->rootCanvas();
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                                  Vector2 screenPoint) {
    auto canvas = CanvasOf(rect);
    auto camera = canvas ? canvas->worldCamera() : nullptr;
    if (!canvas || canvas->renderMode() == RenderMode::ScreenSpaceOverlay || !camera) {
        Vector3 local = rect.InverseTransformPoint({screenPoint.x, screenPoint.y, rect.position().z});
        return Vector2{local.x, local.y};
    }
    Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    Vector3 normal = rect.forward();
    float along = Vector3::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f) return std::nullopt;
    float distance = Vector3::Dot(rect.position() - ray.origin, normal) / along;
    Vector3 local = rect.InverseTransformPoint(ray.GetPoint(distance));
    return Vector2{local.x, local.y};
}

std::optional<Vector3> RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                                 Vector2 screenPoint) {
    auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint);
    if (!local) return std::nullopt;
    return rect.TransformPoint({local->x, local->y, 0});
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint) {
    auto canvas = CanvasOf(rect);
    return canvas && ScreenRectContains(rect, *canvas, screenPoint);
}

}  // namespace Engine::UI
