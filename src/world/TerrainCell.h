#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/SqlTableRecord.h"
#include "world/TerrainCellPosition.h"
#include "world/TerrainEnums.h"

namespace TerrainEditor {

// One world-map cell with its layered contents, stored as one row of the
// "TerrainCell" table keyed by the packed position. Only the building layer's id
// is stored: reading a row derives the layer from it, so Resources and NpcBuilding
// cells read back as AncientBuilding. Whichever thread owns the cell.
class TerrainCell : public Vorn::Framework::SQLite::SqlTableRecord<TerrainCell> {
public:
    static constexpr std::string_view SQL_TableName = "TerrainCell";
    static constexpr std::string_view SQL_Key = "id";
    static constexpr std::array<std::string_view, 6> SQL_Fields = {
        "id", "effectId", "attachmentId", "buildingId", "pos_x", "pos_y"};
    static constexpr std::array<std::string_view, 6> SQL_FieldTypes = {
        "INTEGER", "INTEGER", "INTEGER", "INTEGER", "INTEGER", "INTEGER"};

    // The cell at (0, 0), for reading rows into.
    TerrainCell() : TerrainCell(0, 0) {}
    // Empty ground at (x, y), no effect and no attachment.
    TerrainCell(std::int16_t x, std::int16_t y);

    const TerrainCellPosition& Pos() const { return pos; }
    std::int16_t Pos_x() const { return pos.x; }
    std::int16_t Pos_y() const { return pos.y; }
    std::int32_t Id() const { return id; }
    std::int32_t BuildingId() const { return buildingId; }
    TerrainBuildingLayer BuildingLayer() const { return buildingLayer; }

    // The building id becomes the layer's own number.
    void SetBuildingLayer(TerrainBuildingLayer layer);
    void SetBuildingLayerResource(std::int32_t id);
    void SetBuildingLayerNpcBuilding(std::int32_t id);
    void SetBuildingLayerAncientBuilding(std::int32_t id);
    // Each clear goes back to empty ground only from the layers it names.
    void ClearBuildingLayerResource();
    void ClearBuildingLayerNpcOrAncientBuilding();
    void ClearBuildingLayerMountainAndRiver();

    std::vector<Vorn::Framework::SQLite::SqlValue> SqlAccessValues() const override;
    std::string SqlKeyValue() const override;
    void UpdateBySqlReader(Vorn::Framework::SQLite::SQLiteDataReader& reader) override;

    std::int32_t id = 0;
    TerrainCellPosition pos;
    std::int16_t effectId = 0;
    std::int32_t attachmentId = 0;
    std::int32_t buildingId = 1;
    TerrainBuildingLayer buildingLayer = TerrainBuildingLayer::EmptyGround;

private:
    void BackToEmptyGround();
};

}  // namespace TerrainEditor
