/*
 * Measures and places children in a single row or column, with the same code for both directions.
 * CalcAlongAxis adds up the children's sizes and stores the totals, and SetChildrenAlongAxis reads
 * those totals back to share out the rect, so an axis must be calculated before it is set. Both
 * get the individual sizes from GetChildSizes, which keeps measuring and placing in agreement. The
 * axis is 0 for horizontal and 1 for vertical, and isVertical tells which one the children follow.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

float AxisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(Vector3 v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

void HorizontalOrVerticalLayoutGroup::SetFlag(bool& flag, bool value) {
    // Setting a flag to the value it already has causes no new layout.
    if (flag == value) return;
    flag = value;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetSpacing(float spacing) {
    if (spacing == _spacing) return;
    _spacing = spacing;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool value) { SetFlag(_forceExpandWidth, value); }
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool value) { SetFlag(_forceExpandHeight, value); }
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool value) { SetFlag(_controlWidth, value); }
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool value) { SetFlag(_controlHeight, value); }
void HorizontalOrVerticalLayoutGroup::SetChildScaleWidth(bool value) { SetFlag(_scaleWidth, value); }
void HorizontalOrVerticalLayoutGroup::SetChildScaleHeight(bool value) { SetFlag(_scaleHeight, value); }
void HorizontalOrVerticalLayoutGroup::SetReverseArrangement(bool value) { SetFlag(_reverse, value); }

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    // An uncontrolled child reports its current size as both min and preferred, so it is neither
    // squeezed nor stretched.
    if (!controlSize) {
        min = AxisOf(child.sizeDelta(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises 0 or a negative "no opinion" to 1, while a child asking for 3 keeps its 3. This also
    // applies to uncontrolled children, whose cell then grows around them.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    bool controlSize = axis == 0 ? _controlWidth : _controlHeight;
    bool useScale = axis == 0 ? _scaleWidth : _scaleHeight;
    bool forceExpand = axis == 0 ? _forceExpandWidth : _forceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0;
    // True when the axis crosses the direction of the children: a vertical group on axis 0, or a
    // horizontal one on axis 1.
    bool alongOtherAxis = isVertical != (axis == 1);
    for (const auto& child : rectChildren()) {
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (useScale) {
            float scale = AxisOf(child->localScale(), axis);
            min *= scale, preferred *= scale, flexible *= scale;
        }
        if (alongOtherAxis) {
            // Across the direction the children share the same space, so the largest one decides;
            // along it their sizes add up.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + _spacing;
            totalPreferred += preferred + _spacing;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && !rectChildren().empty()) {
        // The loop added a spacing after each child, including the last: 3 children have 2 gaps.
        totalMin -= _spacing;
        totalPreferred -= _spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    auto own = rectTransform();
    if (!own) return;
    float size = AxisOf(own->rect().size(), axis);
    bool controlSize = axis == 0 ? _controlWidth : _controlHeight;
    bool useScale = axis == 0 ? _scaleWidth : _scaleHeight;
    bool forceExpand = axis == 0 ? _forceExpandWidth : _forceExpandHeight;
    float alignment = GetAlignmentOnAxis(axis);
    bool alongOtherAxis = isVertical != (axis == 1);
    // This is a copy, so reversing it leaves the group's own list in order.
    auto children = rectChildren();
    if (_reverse) std::reverse(children.begin(), children.end());

    if (alongOtherAxis) {
        float innerSize = size - static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
        for (const auto& child : children) {
            float min = 0, preferred = 0, flexible = 0;
            GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
            float scale = useScale ? AxisOf(child->localScale(), axis) : 1.0f;
            // With 200 inside the padding, a child with min 50 and preferred 120 gets 120, or the
            // full 200 if it is flexible. With 40 inside, it still gets its min of 50.
            float required = std::clamp(innerSize, min, flexible > 0 ? size : preferred);
            float start = GetStartOffset(axis, required * scale);
            if (controlSize) {
                SetChildAlongAxis(*child, axis, start, required, scale);
            } else {
                // Places the unchanged child inside its cell: a cell of 200, a child of 80 and an
                // alignment of 0.5 shift it by 60.
                float offsetInCell = (required - AxisOf(child->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(*child, axis, start + offsetInCell, scale);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float flexibleMultiplier = 0;
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        if (GetTotalFlexibleSize(axis) == 0) {
            // Nobody takes the surplus, so the children are aligned as one block. The stored total
            // includes the padding, which is removed to get the block's own size.
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical()));
        } else if (GetTotalFlexibleSize(axis) > 0) {
            // Size per unit of flexibility: a surplus of 60 over a total of 3 gives 20, so a child
            // with flexible 2 grows by 40.
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
        }
    }
    float minMaxLerp = 0;
    // Equal totals would divide by zero; the factor then stays 0 and children start from their
    // min.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis)) {
        // How far the rect lies between the two totals: 150 between 100 and 200 gives 0.5, so each
        // child gets half the way from its min to its preferred size.
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                0.0f, 1.0f);
    }
    for (const auto& child : children) {
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        float scale = useScale ? AxisOf(child->localScale(), axis) : 1.0f;
        float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(*child, axis, pos, childSize, scale);
        } else {
            float offsetInCell = (childSize - AxisOf(child->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(*child, axis, pos + offsetInCell, scale);
        }
        // Moves on by the scaled size: 100 at scale 0.5 with spacing 10 advances 60.
        pos += childSize * scale + _spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base class's part runs before CalcAlongAxis reads the children; the vertical counterpart
    // does not repeat it.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

}  // namespace Engine::UI
