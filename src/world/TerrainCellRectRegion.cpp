/*
 * Answers containment and sign checks for a cell rectangle whose edges belong to it, so two equal
 * corners still contain one cell.
 */
#include "world/TerrainCellRectRegion.h"

namespace TerrainEditor {

bool TerrainCellRectRegion::IsCellInside(const TerrainCellPosition& pos) const {
    return leftButtom.x <= pos.x && pos.x <= rightTop.x && leftButtom.y <= pos.y &&
           pos.y <= rightTop.y;
}

bool TerrainCellRectRegion::IsValidRegion() const {
    return leftButtom.x >= 0 && leftButtom.y >= 0 && rightTop.x >= 0 && rightTop.y >= 0;
}

}  // namespace TerrainEditor
