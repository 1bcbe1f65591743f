/*
 * Holds one map cell and converts it to and from a database row. The setters change buildingId and
 * buildingLayer together, and the clear methods test the layer and fall back to empty ground only
 * on a match. The layer itself is not among the values written, so loading works it out from
 * buildingId.
 */
#include "world/TerrainCell.h"

#include "database/SQLiteDataReader.h"

namespace TerrainEditor {

using Vorn::Framework::SQLite::SqlValue;

// The id is computed from the coordinates once, so changing pos later leaves id at the old cell's
// value.
TerrainCell::TerrainCell(std::int16_t x, std::int16_t y)
    : id(TerrainCellPosition::GetHashCode(x, y)), pos(x, y) {}

void TerrainCell::SetBuildingLayer(TerrainBuildingLayer layer) {
    buildingId = static_cast<std::int32_t>(layer);
    buildingLayer = layer;
}

void TerrainCell::SetBuildingLayerResource(std::int32_t id_) {
    buildingId = id_;
    buildingLayer = TerrainBuildingLayer::Resources;
}

void TerrainCell::SetBuildingLayerNpcBuilding(std::int32_t id_) {
    buildingId = id_;
    buildingLayer = TerrainBuildingLayer::NpcBuilding;
}

void TerrainCell::SetBuildingLayerAncientBuilding(std::int32_t id_) {
    buildingId = id_;
    buildingLayer = TerrainBuildingLayer::AncientBuilding;
}

void TerrainCell::BackToEmptyGround() {
    // Has to agree with UpdateBySqlReader, which reads 1 back as EmptyGround. effectId and
    // attachmentId are left as they are.
    buildingId = 1;
    buildingLayer = TerrainBuildingLayer::EmptyGround;
}

void TerrainCell::ClearBuildingLayerResource() {
    if (buildingLayer == TerrainBuildingLayer::Resources)
        BackToEmptyGround();
}

void TerrainCell::ClearBuildingLayerNpcOrAncientBuilding() {
    if (buildingLayer == TerrainBuildingLayer::NpcBuilding ||
        buildingLayer == TerrainBuildingLayer::AncientBuilding) {
        BackToEmptyGround();
    }
}

void TerrainCell::ClearBuildingLayerMountainAndRiver() {
    if (buildingLayer == TerrainBuildingLayer::Mountain ||
        buildingLayer == TerrainBuildingLayer::River) {
        BackToEmptyGround();
    }
}

std::vector<SqlValue> TerrainCell::SqlAccessValues() const {
    // Built in place: a braced list would copy every string once more.
    std::vector<SqlValue> values;
    values.reserve(SQL_Fields.size());
    // UpdateBySqlReader reads this same order by index, from 0 for id to 5 for pos.y, so a value
    // moved here must move there too.
    values.emplace_back(std::to_string(id));
    values.emplace_back(std::to_string(effectId));
    values.emplace_back(std::to_string(attachmentId));
    values.emplace_back(std::to_string(buildingId));
    values.emplace_back(std::to_string(pos.x));
    values.emplace_back(std::to_string(pos.y));
    return values;
}

std::string TerrainCell::SqlKeyValue() const {
    return std::to_string(id);
}

void TerrainCell::UpdateBySqlReader(Vorn::Framework::SQLite::SQLiteDataReader& reader) {
    id = reader.GetInt32(0);
    effectId = reader.GetInt16(1);
    attachmentId = reader.GetInt32(2);
    buildingId = reader.GetInt32(3);
    // Ids 1 to 3 each name a layer; any other value, 0 and negatives included, becomes
    // AncientBuilding.
    switch (buildingId) {
        case 1:
            buildingLayer = TerrainBuildingLayer::EmptyGround;
            break;
        case 2:
            buildingLayer = TerrainBuildingLayer::Mountain;
            break;
        case 3:
            buildingLayer = TerrainBuildingLayer::River;
            break;
        default:
            buildingLayer = TerrainBuildingLayer::AncientBuilding;
            break;
    }
    pos.x = reader.GetInt16(4);
    pos.y = reader.GetInt16(5);
}

}  // namespace TerrainEditor
