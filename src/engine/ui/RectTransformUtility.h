#pragma once

#include <optional>

#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace Engine::UI {

class Canvas;
class RectTransform;

// Conversions between screen pixels and rect-local points.
class RectTransformUtility {
public:
    // The point of the rect's plane under a screen point, in the rect's local
    // space; absent when the canvas camera looks along the plane.
    // A point behind the camera is absent too.
    static std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                     Vector2 screenPoint);
    // The same, for a rect on `canvas` (whose root canvas gives the camera).
    static std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                     const Canvas& canvas,
                                                                     Vector2 screenPoint);
    // Whether the point falls on the rect as it is drawn: taken back onto the
    // rect's plane, so turned rects and rects seen in perspective hit exactly.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, const Canvas& canvas,
                                             Vector2 screenPoint);
    // The same point in world space.
    static std::optional<Vector3> ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                     Vector2 screenPoint);
};

}  // namespace Engine::UI
