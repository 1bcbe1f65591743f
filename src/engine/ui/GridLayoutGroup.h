#pragma once

#include "engine/ui/LayoutGroup.h"

namespace Engine::UI {

// Places the children in a grid of equal cells, filling rows (or columns)
// from the start corner. The number of columns or rows is fixed by the
// constraint, or follows from the rect's size when flexible. Main thread only.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return _startCorner; }
    void SetStartCorner(Corner corner);
    Axis startAxis() const { return _startAxis; }
    void SetStartAxis(Axis axis);
    Vector2 cellSize() const { return _cellSize; }
    void SetCellSize(Vector2 size);
    Vector2 spacing() const { return _spacing; }
    void SetSpacing(Vector2 spacing);
    Constraint constraint() const { return _constraint; }
    void SetConstraint(Constraint constraint);
    int constraintCount() const { return _constraintCount; }
    // At least 1.
    void SetConstraintCount(int count);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

    std::string TypeName() const override { return "GridLayoutGroup"; }

private:
    void SetCellsAlongAxis(int axis);

    Corner _startCorner = Corner::UpperLeft;
    Axis _startAxis = Axis::Horizontal;
    Vector2 _cellSize{100, 100};
    Vector2 _spacing{0, 0};
    Constraint _constraint = Constraint::Flexible;
    int _constraintCount = 2;
};

}  // namespace Engine::UI
