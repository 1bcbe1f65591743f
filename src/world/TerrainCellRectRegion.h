#pragma once

#include <cstdint>

#include "world/TerrainCellPosition.h"

namespace TerrainEditor {

// A rectangle of world-map cells between two inclusive corners. Any thread.
class TerrainCellRectRegion {
public:
    TerrainCellRectRegion() = default;
    TerrainCellRectRegion(std::int16_t lb_x, std::int16_t lb_y, std::int16_t rt_x,
                          std::int16_t rt_y)
        : leftButtom(lb_x, lb_y), rightTop(rt_x, rt_y) {}

    const TerrainCellPosition& LeftButtom() const { return leftButtom; }
    const TerrainCellPosition& RightTop() const { return rightTop; }
    bool IsCellInside(const TerrainCellPosition& pos) const;
    // No corner coordinate is negative.
    bool IsValidRegion() const;

    TerrainCellPosition leftButtom;
    TerrainCellPosition rightTop;
};

}  // namespace TerrainEditor
