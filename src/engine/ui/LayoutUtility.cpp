/*
 * Works out how much room a rect asks for along one axis by polling the layout elements on its
 * object. The min, preferred and flexible queries choose the getter for the axis and hand it to
 * GetLayoutProperty, which settles competing elements by priority. No result is stored, so a query
 * reflects the elements as they stand at that moment.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>
#include <climits>

#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

float LayoutUtility::GetLayoutProperty(const RectTransform& rect,
                                       const std::function<float(const ILayoutElement&)>& property,
                                       float defaultValue) {
    auto owner = rect.sceneObject();
    if (!owner) return 0;
    float value = defaultValue;
    int maxPriority = INT_MIN;
    for (const auto& component : owner->components()) {
        auto element = ComponentCast<const ILayoutElement>(component.get());
        if (!element) continue;
        if (auto behaviour = ComponentCast<const Behaviour>(component.get()); behaviour && !behaviour->isActiveAndEnabled()) {
            continue;
        }
        int priority = element->layoutPriority();
        if (priority < maxPriority) continue;
        float candidate = property(*element);
        // A negative answer means the element has no say, and it leaves maxPriority alone: with
        // priority 2 answering -1 and priority 1 answering 50, the result is 50 in either order.
        if (candidate < 0) continue;
        if (priority > maxPriority) {
            value = candidate;
            maxPriority = priority;
        } else if (candidate > value) {
            value = candidate;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

// Min and preferred are settled separately and may come from different elements, so the larger
// wins: min 80 with preferred 50 gives 80.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    if (axis == 0) {
        return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0),
                        GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
    }
    return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0),
                    GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace Engine::UI
