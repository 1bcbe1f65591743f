/*
 * Checks a rectangular region of terrain cells: editing and searching its tags, telling which
 * cells lie inside, and saving it as a database row. The tags exist in two separate forms, a
 * comma-joined text and a list of numbers. RemoveTag takes one argument for each form, while only
 * the text reaches the table. Reading a row back needs the id set first, because the id selects
 * the row.
 */
#include "world/ClosedRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../database/TempDatabase.h"
#include "database/SQLiteAccess.h"
#include "world/TerrainCellRectRegion.h"

using namespace TerrainEditor;
using Vorn::Framework::SQLite::SQLiteAccess;
using Vorn::Framework::SQLite::SqlValue;

TEST(ClosedRegion, TagEditing) {
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::string remove;
        std::string expected;
    };
    // Removal works on the joined text. For example "a,b,a" without "a" becomes "b,a": the leading
    // "a," is cut out, but the last "a" has no comma after it and stays.
    const Case cases[] = {
        {"first of two", {"a", "b"}, "a", "b"},
        {"last of two", {"a", "b"}, "b", "a"},
        {"only tag", {"a"}, "a", ""},
        {"middle", {"a", "b", "c"}, "b", "a,c"},
        {"every copy followed by a comma", {"a", "b", "a"}, "a", "b,a"},
        {"absent tag", {"a", "b"}, "c", "a,b"},
        // A substring test, as tags are matched: "b," also sits inside "ab,".
        {"inside another tag", {"ab", "b"}, "b", "ab"},
        {"empty string", {"a", "b"}, "", "a,b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosedRegion region(1, 0, 0, 1, 1, "r");
        for (const std::string& tag : c.set)
            region.SetTag(tag);
        // The number list is empty here, so the 0 has nothing to match and only the text argument
        // matters.
        region.RemoveTag(0, c.remove);
        EXPECT_EQ(region.Tags(), c.expected);
    }
    ClosedRegion region(1, 0, 0, 1, 1, "r");
    region.SetTag("a");
    region.SetTag("b");
    EXPECT_EQ(region.Tags(), "a,b");
    // Clearing leaves an empty text, and the next tag must then be written without a leading
    // comma: "c", not ",c".
    region.ClearTag();
    EXPECT_EQ(region.Tags(), "");
    region.SetTag("c");
    EXPECT_EQ(region.Tags(), "c");
}

TEST(ClosedRegion, RemoveTagDropsTheFirstMatchingNumber) {
    ClosedRegion region(1, 0, 0, 1, 1, "r");
    region.tagList = {4, 7, 4};
    // Only one entry goes per call: {4, 7, 4} loses its first 4 and keeps the last.
    region.RemoveTag(4, "4");
    EXPECT_EQ(region.TagList(), (std::vector<std::int32_t>{7, 4}));
    region.RemoveTag(9, "9");
    EXPECT_EQ(region.TagList(), (std::vector<std::int32_t>{7, 4}));
}

TEST(ClosedRegion, CheckWithTagsIsASubstringTest) {
    struct Case {
        const char* name;
        std::optional<std::string> tags;
        std::vector<std::string> wanted;
        bool expected;
    };
    // Every wanted text has to be found somewhere in the tags, so "ab" satisfies a wish for "a".
    // An empty list asks for nothing and passes even when the tags are null.
    const Case cases[] = {
        {"substring", "ab", {"a"}, true},          {"both present", "a,b", {"b", "a"}, true},
        {"one missing", "a,b", {"a", "c"}, false}, {"empty list", "a", {}, true},
        {"no tags", std::nullopt, {"a"}, false},   {"no tags, empty list", std::nullopt, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosedRegion region;
        // Set directly, because the cases include a null text as well as ready-joined ones.
        region.tags = c.tags;
        EXPECT_EQ(region.CheckWithTags(c.wanted), c.expected);
    }
}

TEST(ClosedRegion, CornersAreInclusive) {
    struct Case {
        std::int16_t x, y;
        bool inside;
    };
    // Corners 0 and 9 both belong to the region, so it spans 10 cells each way; 9 is the last one
    // inside and 10 the first outside.
    const Case cases[] = {{0, 0, true},   {9, 9, true},   {5, 0, true},  {10, 0, false},
                          {0, 10, false}, {-1, 0, false}, {0, -1, false}};
    TerrainCellRectRegion rect(0, 0, 9, 9);
    ClosedRegion region(1, 0, 0, 9, 9, "r");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(rect.IsCellInside(TerrainCellPosition(c.x, c.y)), c.inside);
        EXPECT_EQ(region.IsCellInside(TerrainCellPosition(c.x, c.y)), c.inside);
    }
    EXPECT_EQ(rect.LeftButtom(), TerrainCellPosition(0, 0));
    EXPECT_EQ(rect.RightTop(), TerrainCellPosition(9, 9));
    EXPECT_TRUE(rect.IsValidRegion());
    EXPECT_FALSE(TerrainCellRectRegion(-1, 0, 9, 9).IsValidRegion());
    // This rectangle has a negative coordinate and also a top below its bottom, so it does not
    // tell which of the two makes it invalid.
    EXPECT_FALSE(TerrainCellRectRegion(0, 0, 9, -1).IsValidRegion());
}

TEST(ClosedRegion, TableDefinitionAndValues) {
    EXPECT_EQ(ClosedRegion::SqlCreateTableString(),
              "CREATE TABLE ClosedRegion( id INTEGER, Name TEXT, LeftBottomX INTEGER, "
              "LeftBottomY INTEGER, RightTopX INTEGER, RightTopY INTEGER, Tag TEXT, "
              "PRIMARY KEY (id)  ) ");
    // The four corner numbers all differ, so two swapped columns would show up in the list of
    // values below.
    ClosedRegion region(12, -1, 2, 3, 4, "North");
    region.SetTag("5");
    EXPECT_EQ(region.SqlAccessValues(),
              (std::vector<SqlValue>{"12", "North", "-1", "2", "3", "4", "5"}));
    EXPECT_EQ(region.SqlKeyValue(), "12");
    EXPECT_EQ(region.SqlTableName(), "ClosedRegion");
    EXPECT_EQ(region.SqlKey(), "id");
    EXPECT_EQ(region.SqlAccessFieldsType(),
              (std::vector<std::string>{"INTEGER", "TEXT", "INTEGER", "INTEGER", "INTEGER",
                                        "INTEGER", "TEXT"}));
}

TEST(ClosedRegion, RoundTripsThroughItsTable) {
    // Declared before the connection, so it is destroyed after it.
    TempDatabase file;
    SQLiteAccess db(file.Path());
    db.ExecuteNonQuery(ClosedRegion::SqlCreateTableString());

    // The id is above 2147483647 and so needs more than 32 bits, 32767 is the largest 16-bit
    // coordinate, and the name mixes both kinds of quote, a comma and a non-ASCII letter that must
    // survive the SQL.
    ClosedRegion named(3000000000LL, -5, -6, 32767, 7, "Dragon's Läir, \"north\"");
    named.SetTag("1");
    named.SetTag("22");
    ClosedRegion bare;  // no name, no tags
    bare.id = 2;
    db.InsertObjects(std::vector<ClosedRegion>{named, bare});

    ClosedRegion read;
    read.id = named.id;
    read.tagList = {9};
    db.ReadTableObj(read);
    EXPECT_EQ(read.name, named.name);
    EXPECT_EQ(read.leftBottom, named.leftBottom);
    EXPECT_EQ(read.rightTop, named.rightTop);
    EXPECT_EQ(read.Tags(), "1,22");
    EXPECT_EQ(read.TagList(), std::vector<std::int32_t>{9});  // not stored, left alone

    // Starts with a name, so the null in row 2 has to replace an existing value and not merely
    // leave an empty field alone.
    read = ClosedRegion(2, 1, 1, 1, 1, "x");
    db.ReadTableObj(read);
    EXPECT_FALSE(read.name.has_value());
    EXPECT_FALSE(read.Tags().has_value());
    EXPECT_EQ(db.ReadAllKeys(bare), (std::vector<std::string>{"2", "3000000000"}));
}
