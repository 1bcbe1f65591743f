/*
 * Checks how a cell position is packed into one 32-bit number, with x in the high 16 bits and y in
 * the low 16. That number serves both as the hash of a position and as the database key of a cell,
 * so two positions must not share one. The tests cover the packing, the use as a hash set's own
 * hasher and comparer, the conversion from floating-point vectors, and storage at the ends of the
 * range.
 */
#include "world/TerrainCellPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>

#include "../database/TempDatabase.h"
#include "database/SQLiteAccess.h"
#include "world/TerrainCell.h"

using TerrainEditor::TerrainCell;
using TerrainEditor::TerrainCellPosition;

namespace {

std::string Name(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The conversions work with whatever vector type they are given, so a plain pair of floats is
// enough here.
struct Vector2 {
    float x, y;
};

}  // namespace

TEST(TerrainCellPosition, PackingAcrossTheWholeInt16Range) {
    struct Case {
        std::int16_t x, y;
        std::int32_t packed;
    };
    // (3, 5) gives 3 * 65536 + 5 = 196613. For (5, -1), y contributes only its low bits, 65535,
    // giving 327680 + 65535 = 393215; a sign-extended y would set all the high bits and wipe out
    // x.
    const Case cases[] = {
        {0, 0, 0},
        {3, 5, 196613},
        {0, 32767, 32767},
        {32767, 32767, 2147450879},
        {-1, 0, -65536},
        {-32768, 0, std::numeric_limits<std::int32_t>::min()},
        // y's own 16 bits: a negative y leaves x readable in the high half.
        {5, -1, 393215},
        {-1, -1, -1},
        {1, -32768, 98304},
        {-32768, -32768, -2147450880},
        {32767, -32768, 2147450880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.x, c.y));
        TerrainCellPosition p(c.x, c.y);
        EXPECT_EQ(p.PositionValue(), c.packed);
        EXPECT_EQ(p.GetHashCode(p), c.packed);
        EXPECT_EQ(TerrainCellPosition::GetHashCode(c.x, c.y), c.packed);
        EXPECT_EQ(static_cast<std::int16_t>(p.PositionValue() >> 16), c.x);
        // The mask yields 0 to 65535, and the cast brings the sign back: 65535 becomes -1.
        EXPECT_EQ(static_cast<std::int16_t>(p.PositionValue() & 0xffff), c.y);
    }
}

TEST(TerrainCellPosition, EveryPositionHasItsOwnValue) {
    // These values lie around zero, the byte boundary and the ends of the range, where a sign or
    // carry mistake would make two positions collide. The set keeps equal values once, so a
    // collision would leave fewer than 13 * 13 = 169 entries.
    const int coordinates[] = {-32768, -32767, -257, -256, -2, -1, 0, 1, 2, 255, 256, 32766, 32767};
    std::set<std::int32_t> values;
    for (int x : coordinates) {
        for (int y : coordinates) {
            values.insert(
                TerrainCellPosition(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))
                    .PositionValue());
        }
    }
    EXPECT_EQ(values.size(), std::size(coordinates) * std::size(coordinates));
}

TEST(TerrainCellPosition, WideHashUsesYAtFullWidth) {
    EXPECT_EQ(TerrainCellPosition::GetHashCode(3, 5), 196613);
    // With int arguments y is not cut to 16 bits, so it can overlap x: 70000 already contains bit
    // 16, and the result is simply 70000. A y of -1 sets every bit, whatever x is.
    EXPECT_EQ(TerrainCellPosition::GetHashCode(1, 70000), 65536 | 70000);
    EXPECT_EQ(TerrainCellPosition::GetHashCode(7, -1), -1);
}

TEST(TerrainCellPosition, IsItsOwnEqualityComparer) {
    TerrainCellPosition a(4, -9), b(4, -9), c(-9, 4);
    EXPECT_TRUE(a.Equals(a, b));
    EXPECT_FALSE(a.Equals(a, c));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The type fills all three roles: key, hasher and equality test. The set default-constructs
    // the last two, so the class needs a default constructor.
    std::unordered_set<TerrainCellPosition, TerrainCellPosition, TerrainCellPosition> set;
    set.insert(a);
    set.insert(b);
    set.insert(c);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(TerrainCellPosition(-9, 4)), 1u);
}

TEST(TerrainCellPosition, VectorConversions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float vx, vy;
        std::int16_t x, y;
    };
    // Fractions are dropped first, then the low 16 bits are kept: 70000 - 65536 = 4464, and
    // 65535.5 becomes 65535, which reads as -1. NaN and the infinities give 0. A plain cast of
    // such out-of-range floats would be undefined in C++.
    const Case cases[] = {
        {"truncated toward zero", 2.9f, -1.5f, 2, -1},
        {"small negatives", -0.9f, 0.9f, 0, 0},
        {"int16 limits", 32767.0f, -32768.0f, 32767, -32768},
        {"past the limits keep their low 16 bits", 70000.0f, -32769.0f, 4464, 32767},
        {"beyond int32", 1e10f, -65536.0f, -7168, 0},
        {"not a number", nan, inf, 0, 0},
        {"negative infinity", -inf, 65535.5f, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainCellPosition p = TerrainCellPosition::FromVector2(Vector2{c.vx, c.vy});
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    Vector2 v = TerrainCellPosition(-3, 7).ToVector2<Vector2>();
    EXPECT_EQ(v.x, -3.0f);
    EXPECT_EQ(v.y, 7.0f);
}

TEST(TerrainCellPosition, CellsAtTheCornersOfTheRangeAreStoredUnderTheirOwnKeys) {
    TempDatabase file;
    Vorn::Framework::SQLite::SQLiteAccess db(file.Path());
    db.ExecuteNonQuery(TerrainCell::SqlCreateTableString());
    const std::int16_t coordinates[] = {-32768, -1, 0, 1, 32767};
    std::vector<TerrainCell> cells;
    for (std::int16_t x : coordinates) {
        for (std::int16_t y : coordinates)
            cells.emplace_back(x, y);
    }
    ASSERT_EQ(db.InsertObjects(cells), static_cast<std::int64_t>(cells.size()));
    for (const TerrainCell& stored : cells) {
        SCOPED_TRACE(Name(stored.Pos_x(), stored.Pos_y()));
        TerrainCell read(stored.Pos_x(), stored.Pos_y());
        // Wipes the position but keeps the id that selects the row, so the position compared below
        // must have come from the table.
        read.pos = TerrainCellPosition();
        db.ReadTableObj(read);
        EXPECT_EQ(read.Id(), stored.Id());
        EXPECT_EQ(read.Pos(), stored.Pos());
    }
}
