/*
 * Checks a single terrain cell: its starting values, its table layout, the changes between
 * building layers, and what survives a trip through the database. The row has no column for the
 * layer, only a buildingId, so the layer is worked out again on reading and can differ from the
 * one that was stored. The key is the packed position, which lets a new cell built from the same
 * coordinates find its row.
 */
#include "world/TerrainCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "../database/TempDatabase.h"
#include "base/Exceptions.h"
#include "database/SQLiteAccess.h"

using namespace TerrainEditor;
using Vorn::Framework::SQLite::SQLiteAccess;
using Vorn::Framework::SQLite::SqlValue;

namespace {

// Gives each test its own database with an empty TerrainCell table.
class TerrainCellTest : public testing::Test {
protected:
    void SetUp() override { db.ExecuteNonQuery(TerrainCell::SqlCreateTableString()); }

    // Empties the table first, because storing the same position twice would clash on the primary
    // key. The returned cell starts from the coordinates alone, so its other fields show what the
    // row held.
    TerrainCell StoreAndRead(const TerrainCell& cell) {
        db.ExecuteNonQuery("DELETE FROM TerrainCell");
        db.InsertObject(cell);
        TerrainCell read(cell.Pos_x(), cell.Pos_y());
        db.ReadTableObj(read);
        return read;
    }

    // The connection's initializer uses this path, so the file has to be declared first; it is
    // also destroyed last.
    TempDatabase file;
    SQLiteAccess db{file.Path()};
};

}  // namespace

TEST(TerrainCell, NewCellIsEmptyGroundKeyedByItsPosition) {
    TerrainCell cell(3, 5);
    EXPECT_EQ(cell.Id(), 196613);
    EXPECT_EQ(cell.Pos(), TerrainCellPosition(3, 5));
    EXPECT_EQ(cell.BuildingId(), 1);
    EXPECT_EQ(cell.BuildingLayer(), TerrainBuildingLayer::EmptyGround);
    EXPECT_EQ(cell.effectId, 0);
    EXPECT_EQ(cell.attachmentId, 0);
    EXPECT_EQ(cell.SqlKeyValue(), "196613");
    // The order is id, effectId, attachmentId, buildingId, pos_x, pos_y. The id is 3 * 65536 + 5,
    // and the 1 is the buildingId of empty ground.
    EXPECT_EQ(cell.SqlAccessValues(), (std::vector<SqlValue>{"196613", "0", "0", "1", "3", "5"}));
}

TEST(TerrainCell, TableDefinition) {
    EXPECT_EQ(TerrainCell::SqlCreateTableString(),
              "CREATE TABLE TerrainCell( id INTEGER, effectId INTEGER, attachmentId INTEGER, "
              "buildingId INTEGER, pos_x INTEGER, pos_y INTEGER, PRIMARY KEY (id)  ) ");
    TerrainCell cell;
    EXPECT_EQ(cell.SqlTableName(), "TerrainCell");
    EXPECT_EQ(cell.SqlKey(), "id");
    EXPECT_EQ(cell.SqlAccessFields(), (std::vector<std::string>{"id", "effectId", "attachmentId",
                                                                "buildingId", "pos_x", "pos_y"}));
    EXPECT_EQ(cell.SqlAccessFieldsType(), std::vector<std::string>(6, "INTEGER"));
}

// Runs each of the 6 starts with each of the 5 operations, and checks the cell both in memory and
// after a round trip.
TEST_F(TerrainCellTest, BuildingLayerTransitionsAndWhatTheRowReadsBackAs) {
    using L = TerrainBuildingLayer;
    const std::pair<const char*, std::function<void(TerrainCell&)>> starts[] = {
        {"EmptyGround", [](TerrainCell&) {}},
        {"Mountain", [](TerrainCell& c) { c.SetBuildingLayer(L::Mountain); }},
        {"River", [](TerrainCell& c) { c.SetBuildingLayer(L::River); }},
        {"Resources 42", [](TerrainCell& c) { c.SetBuildingLayerResource(42); }},
        {"NpcBuilding 7", [](TerrainCell& c) { c.SetBuildingLayerNpcBuilding(7); }},
        {"AncientBuilding 9", [](TerrainCell& c) { c.SetBuildingLayerAncientBuilding(9); }},
    };
    const std::pair<const char*, std::function<void(TerrainCell&)>> operations[] = {
        {"nothing", [](TerrainCell&) {}},
        {"ClearBuildingLayerResource", [](TerrainCell& c) { c.ClearBuildingLayerResource(); }},
        {"ClearBuildingLayerNpcOrAncientBuilding",
         [](TerrainCell& c) { c.ClearBuildingLayerNpcOrAncientBuilding(); }},
        {"ClearBuildingLayerMountainAndRiver",
         [](TerrainCell& c) { c.ClearBuildingLayerMountainAndRiver(); }},
        {"SetBuildingLayer(Resources)", [](TerrainCell& c) { c.SetBuildingLayer(L::Resources); }},
    };
    // The layer in memory and the layer after reading are kept apart because they differ for
    // resources and NPC buildings.
    struct Expected {
        L layer;
        std::int32_t buildingId;
        L readBack;
    };
    const Expected E{L::EmptyGround, 1, L::EmptyGround};
    const Expected M{L::Mountain, 2, L::Mountain};
    const Expected R{L::River, 3, L::River};
    // On reading, ids 1, 2 and 3 become empty ground, mountain and river, while the other ids used
    // here, 4, 7, 9 and 42, come back as AncientBuilding. A resource cell with id 42 therefore
    // does not return as Resources.
    const Expected Res{L::Resources, 42, L::AncientBuilding};
    const Expected Npc{L::NpcBuilding, 7, L::AncientBuilding};
    const Expected Anc{L::AncientBuilding, 9, L::AncientBuilding};
    // SetBuildingLayer with Resources stores 4 as the buildingId and replaces the previous one,
    // even an existing resource id of 42.
    const Expected Res4{L::Resources, 4, L::AncientBuilding};
    // Rows: the start layers; columns: the operations above.
    const Expected table[6][5] = {
        {E, E, E, E, Res4},       {M, M, M, E, Res4},       {R, R, R, E, Res4},
        {Res, E, Res, Res, Res4}, {Npc, Npc, E, Npc, Res4}, {Anc, Anc, E, Anc, Res4},
    };
    for (std::size_t s = 0; s < std::size(starts); ++s) {
        for (std::size_t o = 0; o < std::size(operations); ++o) {
            SCOPED_TRACE(std::string(starts[s].first) + " then " + operations[o].first);
            // A new cell for each pair, so nothing carries over from the previous combination.
            TerrainCell cell(10, 20);
            starts[s].second(cell);
            operations[o].second(cell);
            const Expected& expected = table[s][o];
            EXPECT_EQ(cell.BuildingLayer(), expected.layer);
            EXPECT_EQ(cell.BuildingId(), expected.buildingId);
            TerrainCell read = StoreAndRead(cell);
            EXPECT_EQ(read.BuildingId(), expected.buildingId);
            EXPECT_EQ(read.BuildingLayer(), expected.readBack);
        }
    }
}

TEST_F(TerrainCellTest, EveryFieldRoundTrips) {
    struct Case {
        const char* name;
        std::int16_t x, y, effectId;
        std::int32_t attachmentId, buildingId;
    };
    // The corner cases put each field at the limit of its type. The last one has a negative y,
    // whose key is 12 * 65536 + 65535 = 851967.
    const Case cases[] = {
        {"plain", 3, 5, 0, 0, 1},
        {"negative corner", -32768, -32768, -32768, std::numeric_limits<std::int32_t>::min(), 2},
        {"positive corner", 32767, 32767, 32767, std::numeric_limits<std::int32_t>::max(), 3},
        {"negative y", 12, -1, 5, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainCell cell(c.x, c.y);
        cell.effectId = c.effectId;
        cell.attachmentId = c.attachmentId;
        // Written straight to the field, so no layer is chosen and the layer is not compared
        // below.
        cell.buildingId = c.buildingId;
        TerrainCell read = StoreAndRead(cell);
        EXPECT_EQ(read.Id(), cell.Id());
        EXPECT_EQ(read.Pos(), cell.Pos());
        EXPECT_EQ(read.effectId, c.effectId);
        EXPECT_EQ(read.attachmentId, c.attachmentId);
        EXPECT_EQ(read.BuildingId(), c.buildingId);
    }
    // Only the row of the last case is left. SqlAccessValues lists the values as text, so this
    // confirms that the column holds a real integer.
    EXPECT_EQ(db.ExecuteScalar("SELECT typeof(pos_x) FROM TerrainCell").ToString(), "integer");
}

TEST_F(TerrainCellTest, RowOutsideTheFieldsRangesFailsToRead) {
    // The effectId of 40000 is above the 16-bit maximum of 32767. The row's id of 1 is the packed
    // form of (0, 1), so the cell below does find it, and reading must throw rather than wrap the
    // number.
    db.ExecuteNonQuery("INSERT INTO TerrainCell VALUES (1, 40000, 0, 1, 0, 1)");
    TerrainCell cell(0, 1);
    EXPECT_THROW(db.ReadTableObj(cell), Vorn::InvalidCastException);
    TerrainCell missing(9, 9);
    // A missing row throws a different exception from a value that does not fit, so a caller can
    // tell them apart.
    EXPECT_THROW(db.ReadTableObj(missing), Vorn::InvalidOperationException);
}
