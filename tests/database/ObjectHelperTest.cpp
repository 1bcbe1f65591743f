/*
 * Sends row objects through insert, update, delete and read calls on a temporary SQLite database
 * and checks the stored rows, the returned counts and the exceptions. A row object supplies its
 * table, field names, values and key, and takes its new state from a data reader. The fixture
 * opens a database and creates the item table before each test. A second row class, with free
 * table and values, compares inserting rows singly with inserting them in bulk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/Exceptions.h"
#include "database/ISQLAccessObject.h"
#include "database/SQLAccessObjectHelper.h"
#include "database/SQLiteAccess.h"
#include "database/SQLiteException.h"

using namespace Vorn::Framework::SQLite;

namespace {

// A row class the way the map records are written: static names, text values.
struct Item : ISQLAccessObject {
    // Gives the tests blank objects to read into, and Keys() a row whose own values do not matter.
    Item() = default;
    Item(std::int64_t id_, std::string name_, int score_)
        : id(id_), name(std::move(name_)), score(score_) {}

    static std::string SqlCreateTableString() {
        // Uses fixed names and not the members below, so a test that bends those still runs
        // against the same real table.
        return SQLAccessObjectHelper::CreateTableSqlString("Item", "id", {"id", "name", "score"},
                                                           {"INTEGER", "TEXT", "INTEGER"});
    }
    std::string SqlTableName() const override { return table; }
    std::vector<std::string> SqlAccessFields() const override { return fields; }
    std::vector<SqlValue> SqlAccessValues() const override {
        return {std::to_string(id), name, std::to_string(score)};
    }
    std::string SqlKey() const override { return key; }
    std::string SqlKeyValue() const override { return std::to_string(id); }
    void UpdateBySqlReader(SQLiteDataReader& reader) override {
        id = reader.GetInt64(0);
        name = reader.GetString(1);
        score = reader.GetInt32(2);
    }

    std::int64_t id = 0;
    std::string name;
    int score = 0;
    // What the class claims about itself; tests bend these.
    std::string table = "Item";
    std::string key = "id";
    // The order is a contract: SqlAccessValues lists its values, and UpdateBySqlReader reads
    // columns 0 to 2, in this same order.
    std::vector<std::string> fields = {"id", "name", "score"};
};

class ObjectHelperTest : public testing::Test {
protected:
    void SetUp() override { db.ExecuteNonQuery(Item::SqlCreateTableString()); }

    std::vector<std::string> Keys() { return db.ReadAllKeys(Item()); }

    // Declared before the connection, so it is built first and destroyed last; the path must exist
    // for db's initializer.
    TempDatabase file;
    SQLiteAccess db{file.Path()};
};

}  // namespace

TEST_F(ObjectHelperTest, InsertedObjectReadsBackByItsKey) {
    EXPECT_EQ(db.InsertObject(Item(5, "it's", 12)), 1);
    Item read;
    // Setting the key is enough to choose the row; the read fills in the rest.
    read.id = 5;
    db.ReadTableObj(read);
    EXPECT_EQ(read.name, "it's");
    EXPECT_EQ(read.score, 12);
    // The key column is an INTEGER PRIMARY KEY: the row id itself.
    EXPECT_EQ(db.GetMaxRowId("Item"), 5);
    EXPECT_THROW(db.InsertObject(Item(5, "again", 0)), SQLiteException);
}

TEST_F(ObjectHelperTest, ReadTableObjOfAMissingKeyFailsWhenTheObjectReads) {
    Item missing;
    missing.id = 404;
    // No row matches, so the failure comes when UpdateBySqlReader asks for a column.
    EXPECT_THROW(db.ReadTableObj(missing), Vorn::InvalidOperationException);
    // The failed read's statement went back to the cache in a usable state.
    db.InsertObject(Item(404, "here", 1));
    db.ReadTableObj(missing);
    EXPECT_EQ(missing.name, "here");
}

TEST_F(ObjectHelperTest, InsertObjectsIsAllOrNothing) {
    std::vector<Item> items = {Item(1, "a", 1), Item(2, "b", 2), Item(3, "c", 3)};
    EXPECT_EQ(db.InsertObjects(items), 3);
    // Keys 4 and 5 are new, but 2 is taken. The key list afterwards is still 1, 2, 3, so the rows
    // inserted before the clash were undone too.
    std::vector<Item> clash = {Item(4, "d", 4), Item(5, "e", 5), Item(2, "dup", 0),
                               Item(6, "f", 6)};
    EXPECT_THROW(db.InsertObjects(clash), SQLiteException);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(db.InsertObjects(std::vector<Item>{}), 0);
    // The first row repeats key 1, so inserting it before looking for nulls would end in an
    // SQLiteException and not the expected null error.
    EXPECT_THROW(db.InsertObjects(std::vector<const ISQLAccessObject*>{&items[0], nullptr}),
                 Vorn::ArgumentNullException);
}

TEST_F(ObjectHelperTest, UpdateObjectSetsEveryColumnOfItsRow) {
    db.InsertObjects(std::vector<Item>{Item(1, "a", 1), Item(2, "b", 2)});
    EXPECT_EQ(db.UpdateObject(Item(2, "bee", 20)), 1);
    // The result counts the rows matched by the key; a missing key gives 0 and no exception.
    EXPECT_EQ(db.UpdateObject(Item(9, "none", 0)), 0);
    Item read;
    read.id = 2;
    db.ReadTableObj(read);
    EXPECT_EQ(read.name, "bee");
    EXPECT_EQ(read.score, 20);
    // Row 1 is read back to show that the update stayed within row 2.
    read.id = 1;
    db.ReadTableObj(read);
    EXPECT_EQ(read.name, "a");

    Item broken(1, "x", 0);
    // SqlAccessValues still gives three values against these two names, so the lengths disagree.
    broken.fields = {"id", "name"};
    try {
        db.UpdateObject(broken);
        ADD_FAILURE() << "no failure";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(std::string(e.what()), "colNames.Length!=colValues.Length");
    }
}

TEST_F(ObjectHelperTest, DeleteObjectRemovesOnlyItsRow) {
    db.InsertObjects(std::vector<Item>{Item(1, "a", 1), Item(2, "b", 2), Item(3, "c", 3)});
    // The key alone selects the row; the blank name and zero score do not match what is stored.
    EXPECT_EQ(db.DeleteObject(Item(2, "", 0)), 1);
    EXPECT_EQ(db.DeleteObject(Item(2, "", 0)), 0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(ObjectHelperTest, ReadAllKeysGivesEachKeyAsText) {
    EXPECT_TRUE(Keys().empty());
    db.InsertObjects(std::vector<Item>{Item(-7, "a", 1), Item(40, "b", 2), Item(3, "c", 3)});
    // The rows go in as -7, 40, 3 but come back in ascending key order.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"-7", "3", "40"}));
}

TEST_F(ObjectHelperTest, ObjectsNamingThingsThatAreNotIdentifiersAreRefused) {
    db.InsertObject(Item(1, "a", 1));
    struct Case {
        const char* name;
        std::string table, key;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> fields = {"id", "name", "score"};
    // Each case bends one of the three names and keeps the other two proper, so a refusal can be
    // traced to that name.
    const Case cases[] = {
        {"table", "Item; DROP TABLE Item", "id", fields},
        {"key", "Item", "id OR 1=1 OR id", fields},
        {"field", "Item", "id", {"id", "name", "score) VALUES (1,2,3); --"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item(2, "b", 2);
        item.table = c.table;
        item.key = c.key;
        item.fields = c.fields;
        // An operation is tested just where it needs the bent name: inserts use the table and
        // fields, delete and the reads use the table and key, and UpdateObject uses all three, so
        // it must refuse every case.
        bool touchesKey = c.key != "id";
        bool touchesFields = c.fields != fields;
        if (!touchesKey) {
            EXPECT_THROW(db.InsertObject(item), Vorn::ArgumentException);
            EXPECT_THROW(db.InsertObjects(std::vector<Item>{item}), Vorn::ArgumentException);
        }
        EXPECT_THROW(db.UpdateObject(item), Vorn::ArgumentException);
        if (!touchesFields) {
            EXPECT_THROW(db.DeleteObject(item), Vorn::ArgumentException);
            EXPECT_THROW(db.ReadTableObj(item), Vorn::ArgumentException);
            EXPECT_THROW(db.ReadAllKeys(item), Vorn::ArgumentException);
        }
    }
    // Row 1 is still there and no row 2 has appeared, so none of the refused calls changed the
    // table.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"1"}));
}

namespace {

// A row of any table, its values given as they are.
struct AnyRow : ISQLAccessObject {
    std::string table;
    std::vector<std::string> fields;
    std::vector<SqlValue> values;

    std::string SqlTableName() const override { return table; }
    std::vector<std::string> SqlAccessFields() const override { return fields; }
    std::vector<SqlValue> SqlAccessValues() const override { return values; }
    // The first field doubles as the key, so fields and values must not be empty when a key is
    // asked for.
    std::string SqlKey() const override { return fields[0]; }
    std::string SqlKeyValue() const override { return values[0].value_or(""); }
    // Left empty because these rows are read back through a query and not into objects.
    void UpdateBySqlReader(SQLiteDataReader&) override {}
};

}  // namespace

TEST_F(ObjectHelperTest, BulkInsertStoresWhatTextValuesWouldStore) {
    // InsertObjects binds integers straight into numeric columns; every value must
    // still land exactly as the text form that InsertObject binds does.
    const std::vector<std::string> fields = {"k", "i", "n", "r", "t", "b", "d", "v", "p"};
    // SQLite picks a column's affinity from its declared type: INTEGER for k, i and also p, since
    // POINT contains INT; NUMERIC for n and d; TEXT for t and v; REAL for r; and BLOB for b.
    const char* types =
        "(k INTEGER, i INTEGER, n NUMERIC, r REAL, t TEXT, b BLOB, d DECIMAL(10,2), "
        "v VARCHAR(5), p POINT)";
    db.ExecuteNonQuery(std::string("CREATE TABLE One") + types);
    db.ExecuteNonQuery(std::string("CREATE TABLE Many") + types);
    // The values sit at the edges of what counts as an integer: 9223372036854775807 is the largest
    // 64-bit one and the next number no longer fits. "007" and "+3" become 7 and 3 in an integer
    // column but must keep their spelling in a text column.
    const SqlValue values[] = {"5",
                               "-12",
                               "0",
                               "-0",
                               "007",
                               "+3",
                               " 4",
                               "9223372036854775807",
                               "-9223372036854775808",
                               "9223372036854775808",
                               "1.5",
                               "1e3",
                               "abc",
                               "",
                               std::nullopt,
                               "12abc",
                               "0x10",
                               "-",
                               "00"};
    std::vector<AnyRow> many;
    int key = 0;
    for (const SqlValue& value : values) {
        AnyRow row;
        row.table = "One";
        row.fields = fields;
        // Slot 0 holds a running key, so that ORDER BY k lines up both tables; the loop below
        // starts at 1 and puts the same value into the other eight columns.
        row.values = {std::to_string(++key)};
        for (std::size_t i = 1; i < fields.size(); ++i)
            row.values.push_back(value);
        db.InsertObject(row);
        row.table = "Many";
        many.push_back(row);
    }
    // By now key equals the number of rows, 19.
    EXPECT_EQ(db.InsertObjects(many), key);

    // Joins each column's storage class and exact value into one string, so that an integer 7 and
    // a text '7' differ. For "007", column i gives integer:7 and column t gives text:'007'.
    // quote() turns a null into the word NULL, which keeps one null column from making the whole
    // string null.
    std::string columns;
    for (const std::string& field : fields)
        columns += (columns.empty() ? "" : " || ',' || ") +
                   ("typeof(" + field + ") || ':' || quote(" + field + ")");
    SQLiteDataReader one = db.ExecuteQuery("SELECT " + columns + " FROM One ORDER BY k");
    SQLiteDataReader other = db.ExecuteQuery("SELECT " + columns + " FROM Many ORDER BY k");
    for (const SqlValue& value : values) {
        SCOPED_TRACE(value.value_or("(NULL)"));
        ASSERT_TRUE(one.Read());
        ASSERT_TRUE(other.Read());
        EXPECT_EQ(other.GetString(0), one.GetString(0));
    }
    EXPECT_FALSE(other.Read());
}
