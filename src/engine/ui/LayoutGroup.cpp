/*
 * Gives layout groups their shared work: gathering the children to place, holding the computed
 * sizes, and turning an offset from the top-left corner into anchors and positions. The horizontal
 * calculation fills the child list; derived groups store their totals with SetLayoutInputForAxis
 * and place children with GetStartOffset and SetChildAlongAxis. Axis 0 is horizontal, and other
 * values are taken as vertical. Changed settings go through SetDirty, which queues the group with
 * LayoutRebuilder.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

std::shared_ptr<RectTransform> LayoutGroup::rectTransform() const {
    return ComponentCast<RectTransform>(transform());
}

void LayoutGroup::SetPadding(RectOffset padding) {
    if (padding == _padding) return;
    _padding = padding;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor alignment) {
    if (alignment == _childAlignment) return;
    _childAlignment = alignment;
    SetDirty();
}

void LayoutGroup::SetDirty() {
    if (!IsActive()) return;
    // Changed by a controller during the layout: lay out again with the new settings next time.
    if (LayoutRebuilder::IsRebuildingLayout()) {
        LayoutRebuilder::MarkLayoutForNextRebuild(rectTransform());
    } else {
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    }
}

// Doesn't go through SetDirty, which would do nothing for a group that is no longer active.
void LayoutGroup::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

void LayoutGroup::OnRectTransformDimensionsChange() {
    // A group inside another group is sized by it, and laid out with it.
    auto parentRect = ComponentCast<RectTransform>(transform()->parent());
    auto parentObject = parentRect ? parentRect->sceneObject() : nullptr;
    bool nested = false;
    if (parentObject) {
        for (const auto& group : parentObject->GetComponents<LayoutGroup>()) nested = nested || group->IsActive();
    }
    if (!nested) SetDirty();
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // The list is filled only here, so it shows the children as they were at the last horizontal
    // calculation.
    _rectChildren.clear();
    auto own = rectTransform();
    if (!own) return;
    for (const auto& child : own->children()) {
        auto rect = ComponentCast<RectTransform>(child);
        auto owner = rect ? rect->sceneObject() : nullptr;
        if (!owner || !owner->activeInHierarchy()) continue;
        bool ignored = false;
        // Tells the first ignorer, whose answer is taken as it is, from later ones, which can only
        // turn "ignored" back off. Answers of true and false keep the child in.
        bool anyIgnorer = false;
        for (const auto& component : owner->components()) {
            auto ignorer = ComponentCast<const ILayoutIgnorer>(component.get());
            if (!ignorer) continue;
            // Every ignorer has to agree for the child to be left out.
            ignored = anyIgnorer ? ignored && ignorer->ignoreLayout() : ignorer->ignoreLayout();
            anyIgnorer = true;
        }
        if (!ignored) _rectChildren.push_back(rect);
    }
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float requiredSpace = requiredSpaceWithoutPadding +
                          static_cast<float>(axis == 0 ? _padding.horizontal() : _padding.vertical());
    auto own = rectTransform();
    Vector2 size = own ? own->rect().size() : Vector2{};
    float available = axis == 0 ? size.x : size.y;
    // With a width of 100, padding of 10 on both sides and content of 40, the surplus is 40:
    // content starts at 10, 30 or 50 for left, centre and right. Content too large gives a
    // negative surplus and, unless aligned to the start, begins before the padding.
    float surplus = available - requiredSpace;
    return static_cast<float>(axis == 0 ? _padding.left : _padding.top) + surplus * GetAlignmentOnAxis(axis);
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Reads the anchor as a cell in rows of three: value 5 is column 2, row 1, giving 1 across and
    // 0.5 down.
    int anchor = static_cast<int>(_childAlignment);
    return axis == 0 ? static_cast<float>(anchor % 3) * 0.5f : static_cast<float>(anchor / 3) * 0.5f;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    if (axis == 0) {
        _totalMin.x = totalMin, _totalPreferred.x = totalPreferred, _totalFlexible.x = totalFlexible;
    } else {
        _totalMin.y = totalMin, _totalPreferred.y = totalPreferred, _totalFlexible.y = totalFlexible;
    }
}

void LayoutGroup::SetChildAlongAxis(RectTransform& rect, int axis, float pos, float scaleFactor) {
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    Vector2 anchored = rect.anchoredPosition();
    Vector2 size = rect.sizeDelta();
    Vector2 pivot = rect.pivot();
    if (axis == 0) {
        anchored.x = pos + size.x * pivot.x * scaleFactor;
    } else {
        // `pos` counts downwards while the anchored y counts upwards, hence the signs. The
        // position is that of the pivot: an edge at 10, a height of 20 and a pivot of 0.5 give
        // -20.
        anchored.y = -pos - size.y * (1 - pivot.y) * scaleFactor;
    }
    rect.SetAnchoredPosition(anchored);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& rect, int axis, float pos, float size, float scaleFactor) {
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    Vector2 delta = rect.sizeDelta();
    if (axis == 0) {
        delta.x = size;
    } else {
        delta.y = size;
    }
    // With both anchors on one point, sizeDelta serves as the child's full size. The other axis
    // keeps its value, since each axis is laid out in its own pass.
    rect.SetSizeDelta(delta);
    Vector2 anchored = rect.anchoredPosition();
    Vector2 pivot = rect.pivot();
    if (axis == 0) {
        anchored.x = pos + size * pivot.x * scaleFactor;
    } else {
        anchored.y = -pos - size * (1 - pivot.y) * scaleFactor;
    }
    rect.SetAnchoredPosition(anchored);
}

}  // namespace Engine::UI
