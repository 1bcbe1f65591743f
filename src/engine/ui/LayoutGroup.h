#pragma once

#include <memory>
#include <vector>

#include "engine/TextAnchor.h"
#include "engine/Vector2.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

class RectTransform;

// Padding of a layout group: distances from its rect's edges.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

// Base of the groups that place their active children (those not ignoring the
// layout) inside their rect, less the padding, aligned by childAlignment. The
// group reports the room its children need as its own layout sizes. Children
// get anchors and pivot-relative positions from the group's top-left corner.
// Main thread only.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding() const { return _padding; }
    void SetPadding(RectOffset padding);
    TextAnchor childAlignment() const { return _childAlignment; }
    void SetChildAlignment(TextAnchor alignment);

    // Collects the children to lay out; derived groups then compute their sizes.
    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return _totalMin.x; }
    float preferredWidth() const override { return _totalPreferred.x; }
    float flexibleWidth() const override { return _totalFlexible.x; }
    float minHeight() const override { return _totalMin.y; }
    float preferredHeight() const override { return _totalPreferred.y; }
    float flexibleHeight() const override { return _totalFlexible.y; }
    int layoutPriority() const override { return 0; }

    const std::vector<std::shared_ptr<RectTransform>>& rectChildren() const { return _rectChildren; }
    std::shared_ptr<RectTransform> rectTransform() const;
    // Marks this group's layout for the next rebuild.
    void SetDirty();

    std::string TypeName() const override { return "LayoutGroup"; }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override { SetDirty(); }

protected:
    float GetTotalMinSize(int axis) const { return axis == 0 ? _totalMin.x : _totalMin.y; }
    float GetTotalPreferredSize(int axis) const { return axis == 0 ? _totalPreferred.x : _totalPreferred.y; }
    float GetTotalFlexibleSize(int axis) const { return axis == 0 ? _totalFlexible.x : _totalFlexible.y; }
    // Where content of `requiredSpaceWithoutPadding` starts along the axis.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1 from childAlignment.
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Places a child's edge at `pos` from the top-left along the axis, keeping its size.
    void SetChildAlongAxis(RectTransform& rect, int axis, float pos, float scaleFactor = 1);
    // Places and sizes a child along the axis.
    void SetChildAlongAxis(RectTransform& rect, int axis, float pos, float size, float scaleFactor);

private:
    RectOffset _padding;
    TextAnchor _childAlignment = TextAnchor::UpperLeft;
    Vector2 _totalMin, _totalPreferred, _totalFlexible;
    std::vector<std::shared_ptr<RectTransform>> _rectChildren;
};

}  // namespace Engine::UI
