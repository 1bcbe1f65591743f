#pragma once

#include <functional>

namespace Engine::UI {

class ILayoutElement;
class RectTransform;

// Reads the sizes a rect's layout elements ask for. Axis 0 is horizontal,
// 1 vertical. Main thread only.
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }

    // The value of the active element with the highest priority that has one
    // (not negative); the largest among equals; `defaultValue` without any.
    static float GetLayoutProperty(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& property,
                                   float defaultValue);
};

}  // namespace Engine::UI
