/*
 * Computes the size a grid of equal cells asks for and then positions the children in it. The two
 * input methods turn the child count and the constraint into column and row counts, and report the
 * space these take. The layout methods then share SetCellsAlongAxis, which works out the counts
 * again from the rect's actual size. The flexible row count depends on the rect's current width,
 * so the horizontal layout has to be done before the vertical input is calculated. Setters mark
 * the layout dirty on a real change.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

int CeilToInt(float value) { return static_cast<int>(std::ceil(value)); }
int FloorToInt(float value) { return static_cast<int>(std::floor(value)); }

}  // namespace

void GridLayoutGroup::SetStartCorner(Corner corner) {
    if (corner == _startCorner) return;
    _startCorner = corner;
    SetDirty();
}

void GridLayoutGroup::SetStartAxis(Axis axis) {
    if (axis == _startAxis) return;
    _startAxis = axis;
    SetDirty();
}

void GridLayoutGroup::SetCellSize(Vector2 size) {
    if (size.x == _cellSize.x && size.y == _cellSize.y) return;
    _cellSize = size;
    SetDirty();
}

void GridLayoutGroup::SetSpacing(Vector2 spacing) {
    if (spacing.x == _spacing.x && spacing.y == _spacing.y) return;
    _spacing = spacing;
    SetDirty();
}

void GridLayoutGroup::SetConstraint(Constraint constraint) {
    if (constraint == _constraint) return;
    _constraint = constraint;
    SetDirty();
}

void GridLayoutGroup::SetConstraintCount(int count) {
    // The count is a divisor in the calculations below, so it must not reach zero.
    count = std::max(1, count);
    if (count == _constraintCount) return;
    _constraintCount = count;
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (_constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = _constraintCount;
    } else if (_constraint == Constraint::FixedRowCount) {
        // Rounds up to hold every child: 7 children in 3 rows need 3 columns. The 0.001 keeps a
        // rounding error in an exact quotient from adding a column.
        minColumns = preferredColumns = CeilToInt(static_cast<float>(count) / static_cast<float>(_constraintCount) - 0.001f);
    } else {
        minColumns = 1;
        // Prefers a grid close to square: 10 children give a root of about 3.16, so 4 columns.
        preferredColumns = CeilToInt(std::sqrt(static_cast<float>(count)));
    }
    float pad = static_cast<float>(padding().horizontal());
    // Each column brings one spacing, but the last has no gap after it, so one is taken off. With
    // padding 20, cells of 100 and spacing 10, 3 columns ask for 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(pad + (_cellSize.x + _spacing.x) * static_cast<float>(minColumns) - _spacing.x,
                          pad + (_cellSize.x + _spacing.x) * static_cast<float>(preferredColumns) - _spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (_constraint == Constraint::FixedColumnCount) {
        minRows = CeilToInt(static_cast<float>(count) / static_cast<float>(_constraintCount) - 0.001f);
    } else if (_constraint == Constraint::FixedRowCount) {
        minRows = _constraintCount;
    } else {
        auto own = rectTransform();
        float width = own ? own->rect().width : 0;
        // Adding one spacing to the width makes up for the missing gap after the last column:
        // without padding, 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3 columns.
        // The 0.001 keeps an exact fit from being rounded down to 2.
        int columns = std::max(1, FloorToInt((width - static_cast<float>(padding().horizontal()) + _spacing.x + 0.001f) /
                                             (_cellSize.x + _spacing.x)));
        minRows = CeilToInt(static_cast<float>(count) / static_cast<float>(columns));
    }
    float space = static_cast<float>(padding().vertical()) + (_cellSize.y + _spacing.y) * static_cast<float>(minRows) -
                  _spacing.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    int count = static_cast<int>(children.size());
    // The horizontal pass only sizes the cells; the vertical one places them.
    if (axis == 0) {
        for (const auto& child : children) {
            // With both anchors on the same point, sizeDelta is the cell's full size and does not
            // depend on the parent's.
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(_cellSize);
        }
        return;
    }
    auto own = rectTransform();
    if (!own) return;
    Vector2 size = own->rect().size();
    int cellCountX = 1, cellCountY = 1;
    if (_constraint == Constraint::FixedColumnCount) {
        cellCountX = _constraintCount;
        // Division rounded up: 7 children in 3 columns make 2 full rows and 1 partial one.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (_constraint == Constraint::FixedRowCount) {
        cellCountY = _constraintCount;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        // A cell step of zero or less cannot be divided by, so the count becomes practically
        // unlimited and the clamps below cut it down to the children.
        cellCountX = _cellSize.x + _spacing.x <= 0
                         ? INT_MAX
                         : std::max(1, FloorToInt((size.x - static_cast<float>(padding().horizontal()) + _spacing.x + 0.001f) /
                                                  (_cellSize.x + _spacing.x)));
        cellCountY = _cellSize.y + _spacing.y <= 0
                         ? INT_MAX
                         : std::max(1, FloorToInt((size.y - static_cast<float>(padding().vertical()) + _spacing.y + 0.001f) /
                                                  (_cellSize.y + _spacing.y)));
    }
    // The corner's value holds two choices: the remainder is 1 for the right corners and the
    // quotient is 1 for the lower ones, so LowerRight (3) gives 1 and 1.
    int cornerX = static_cast<int>(_startCorner) % 2;
    int cornerY = static_cast<int>(_startCorner) / 2;
    int cellsPerMainAxis = 0, actualX = 0, actualY = 0;
    if (_startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Limits the block to cells in use, so that alignment works on what is visible: if 5
        // columns fit but there are 3 children, the block is 3 wide.
        actualX = std::clamp(cellCountX, 1, std::max(1, count));
        actualY = std::clamp(cellCountY, 1, std::max(1, CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, std::max(1, count));
        actualX = std::clamp(cellCountX, 1, std::max(1, CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis))));
    }
    Vector2 required{static_cast<float>(actualX) * _cellSize.x + static_cast<float>(actualX - 1) * _spacing.x,
                     static_cast<float>(actualY) * _cellSize.y + static_cast<float>(actualY - 1) * _spacing.y};
    Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        // The main axis takes the remainder and the other the quotient: with 3 cells per row,
        // child 4 lands in column 1 of row 1.
        int x = _startAxis == Axis::Horizontal ? i % cellsPerMainAxis : i / cellsPerMainAxis;
        int y = _startAxis == Axis::Horizontal ? i / cellsPerMainAxis : i % cellsPerMainAxis;
        // Mirrors within the used block: of 3 columns, column 0 becomes column 2.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 0,
                          start.x + (_cellSize.x + _spacing.x) * static_cast<float>(x), _cellSize.x, 1);
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 1,
                          start.y + (_cellSize.y + _spacing.y) * static_cast<float>(y), _cellSize.y, 1);
    }
}

}  // namespace Engine::UI
