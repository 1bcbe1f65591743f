/*
 * Connects a graphic to the canvas, layout and masks around it. The rect and canvas are looked up
 * from the transform on each call, so nothing here goes stale after a reparent. Size changes reach
 * the subclass and then the layout, while hit tests start at the graphic's own rect and climb its
 * parents.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

std::shared_ptr<RectTransform> Graphic::rectTransform() const {
    return ComponentCast<RectTransform>(transform());
}

std::shared_ptr<Canvas> Graphic::canvas() const {
    auto start = transform();
    return start ? Canvas::NearestTo(*start) : nullptr;
}

int Graphic::sortingOrder() const {
    auto onCanvas = canvas();
    return onCanvas ? onCanvas->effectiveSortingOrder() : 0;
}

void Graphic::SetLayoutDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnRectTransformDimensionsChange() {
    // The hook runs before the layout check, so a subclass also hears of sizes set by the layout.
    OnRectChanged();
    // A size set by the layout itself needs no new layout.
    if (!LayoutRebuilder::IsRebuildingLayout())
        SetLayoutDirty();
}

bool Graphic::Raycast(Vector2 point) const {
    auto own = rectTransform();
    auto onCanvas = canvas();
    if (!own || !onCanvas ||
        !RectTransformUtility::RectangleContainsScreenPoint(*own, *onCanvas, point))
        return false;
    // The walk starts at the parent, so a mask on this graphic's own object is not tested.
    for (auto t = transform()->parent(); t; t = t->parent()) {
        auto owner = t->sceneObject();
        if (!owner)
            break;
        // A parent without a RectTransform is passed over, and masks higher up still count.
        auto rect = ComponentCast<RectTransform>(t);
        if (!rect)
            continue;
        for (const auto& mask : owner->GetComponents<Mask>()) {
            if (mask->enabled() &&
                !RectTransformUtility::RectangleContainsScreenPoint(*rect, *onCanvas, point))
                return false;
        }
        for (const auto& mask : owner->GetComponents<RectMask2D>()) {
            if (mask->enabled() &&
                !RectTransformUtility::RectangleContainsScreenPoint(*rect, *onCanvas, point))
                return false;
        }
    }
    return true;
}

}  // namespace Engine::UI
