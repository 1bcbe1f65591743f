#pragma once

#include "engine/ui/LayoutGroup.h"

namespace Engine::UI {

// Places the children one after another along one axis with `spacing` between
// them, and across the other axis within the padding. With child control a
// child gets a size between its min and preferred sizes plus its share of the
// surplus by flexible size (force-expand counts every child as flexible);
// without it the child keeps its size. Main thread only.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return _spacing; }
    void SetSpacing(float spacing);
    bool childForceExpandWidth() const { return _forceExpandWidth; }
    void SetChildForceExpandWidth(bool value);
    bool childForceExpandHeight() const { return _forceExpandHeight; }
    void SetChildForceExpandHeight(bool value);
    bool childControlWidth() const { return _controlWidth; }
    void SetChildControlWidth(bool value);
    bool childControlHeight() const { return _controlHeight; }
    void SetChildControlHeight(bool value);
    bool childScaleWidth() const { return _scaleWidth; }
    void SetChildScaleWidth(bool value);
    bool childScaleHeight() const { return _scaleHeight; }
    void SetChildScaleHeight(bool value);
    bool reverseArrangement() const { return _reverse; }
    void SetReverseArrangement(bool value);

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
    void SetFlag(bool& flag, bool value);

    float _spacing = 0;
    bool _forceExpandWidth = true;
    bool _forceExpandHeight = true;
    bool _controlWidth = true;
    bool _controlHeight = true;
    bool _scaleWidth = false;
    bool _scaleHeight = false;
    bool _reverse = false;
};

// Children left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
    std::string TypeName() const override { return "HorizontalLayoutGroup"; }
};

// Children top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    std::string TypeName() const override { return "VerticalLayoutGroup"; }
};

}  // namespace Engine::UI
