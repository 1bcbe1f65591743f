/*
 * Runs SQLiteAccess, its data reader and the SQL text helper against real database files. A
 * fixture test starts with an empty People table, changes it through the access object and reads
 * the result back over the same connection. Names() folds the remaining rows into one comparable
 * string and MessageOf() turns a thrown exception into its text. Many tests walk a table of cases
 * in one loop, so rows carry over from case to case unless the loop resets them, and SCOPED_TRACE
 * names the case that failed. Several tests of refused calls also check the data afterwards,
 * because an exception alone does not prove that nothing ran.
 */
#include "database/SQLiteAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/Exceptions.h"
#include "database/SQLAccessObjectHelper.h"
#include "database/SQLiteException.h"
#include "engine/Debug.h"

using namespace Vorn::Framework::SQLite;
using Vorn::ArgumentException;
using Vorn::InvalidCastException;
using Vorn::InvalidOperationException;

namespace {

// The whole message is compared, and it is the same whichever of the three lists has the wrong
// length.
const std::string THREE_LENGTHS =
    "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || "
    "operations.Length!=colValues.Length";

// A table of people (id, name, age) on a fresh file.
class SQLiteAccessTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on a closed connection. None of the
    // columns is a key, so ids may repeat and the rowid is separate from id.
    void SetUp() override {
        ASSERT_TRUE(db.IsOpen());
        db.CreateTable("People", {"id", "name", "age"}, {"INTEGER", "TEXT", "INTEGER"});
    }

    // Ages rise with the ids and add up to 180, which the transaction test relies on. The values
    // go in as text and the INTEGER columns turn them into integers. A second call would add the
    // same four rows again, unless the test has put a unique index on id.
    void AddPeople() {
        db.InsertValues("People", {"1", "Ann", "30"});
        db.InsertValues("People", {"2", "Bob", "40"});
        db.InsertValues("People", {"3", "Cid", "50"});
        db.InsertValues("People", {"4", "Dee", "60"});
    }

    // The table name becomes part of the SQL text, so pass only fixed names.
    std::int64_t Count(const std::string& table = "People") {
        return db.ExecuteScalar("SELECT count(*) FROM " + table).integer;
    }

    // The names of the rows left, in id order.
    std::string Names() {
        // Without ORDER BY the string would depend on how SQLite walks the table. GetString throws
        // on NULL, so this works only while each row has a name; an empty table gives an empty
        // string.
        SQLiteDataReader reader = db.ExecuteQuery("SELECT name FROM People ORDER BY id");
        std::string names;
        while (reader.Read())
            names += (names.empty() ? "" : ",") + reader.GetString(0);
        return names;
    }

    // Must stay above db: members are built in order of declaration and destroyed in reverse, so
    // the path exists before the connection opens and the connection goes before the file object.
    TempDatabase file;
    SQLiteAccess db{file.Path()};
};

// When nothing is thrown the placeholder comes back, so a missing exception shows up as a text
// mismatch instead of passing unnoticed.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST_F(SQLiteAccessTest, CreateTableWritesTheDdlAndIsContainsTableFindsIt) {
    EXPECT_TRUE(db.IsContainsTable("People"));
    EXPECT_FALSE(db.IsContainsTable("Nobody"));
    // The name has to be treated as data. Pasted between quotes it would close the literal, and
    // the OR part would hold for each row of sqlite_master, giving true.
    EXPECT_FALSE(db.IsContainsTable("People' OR '1'='1"));
    // sqlite_master keeps the statement as it was sent, so the odd spaces inside the parentheses
    // are part of what is pinned down.
    EXPECT_EQ(db.ExecuteScalar("SELECT sql FROM sqlite_master WHERE name = 'People'").ToString(),
              "CREATE TABLE People( id INTEGER, name TEXT, age INTEGER  )");
    // The arguments are well formed and it is SQLite that objects to the second table of that
    // name, hence SQLiteException and not ArgumentException.
    EXPECT_THROW(db.CreateTable("People", {"id"}, {"INTEGER"}), SQLiteException);
}

TEST(SQLAccessObjectHelper, CreateTableSqlStringText) {
    // The second argument is the key column, which goes into a constraint after the last column
    // and not beside the column itself.
    EXPECT_EQ(
        SQLAccessObjectHelper::CreateTableSqlString("T", "a", {"a", "b"}, {"INTEGER", "TEXT"}),
        "CREATE TABLE T( a INTEGER, b TEXT, PRIMARY KEY (a)  ) ");
    EXPECT_EQ(SQLAccessObjectHelper::CreateTableSqlString("One", "k", {"k"}, {"INTEGER"}),
              "CREATE TABLE One( k INTEGER, PRIMARY KEY (k)  ) ");
    // Two empty lists agree in length and are still refused, since a table needs at least one
    // column.
    EXPECT_THROW(SQLAccessObjectHelper::CreateTableSqlString("T", "a", {}, {}), ArgumentException);
    EXPECT_THROW(SQLAccessObjectHelper::CreateTableSqlString("T", "a", {"a"}, {"INTEGER", "TEXT"}),
                 ArgumentException);
}

TEST_F(SQLiteAccessTest, InsertValuesNeedsOneValuePerColumn) {
    EXPECT_EQ(db.InsertValues("People", {"1", "Ann", "30"}), 1);
    // People has three columns, so two, four and no values must all fail with the same message.
    for (const std::vector<SqlValue>& values :
         {std::vector<SqlValue>{"2", "Bob"}, std::vector<SqlValue>{"2", "Bob", "40", "x"},
          std::vector<SqlValue>{}}) {
        SCOPED_TRACE(values.size());
        EXPECT_EQ(MessageOf([&] { db.InsertValues("People", values); }),
                  "values.Length!=fieldCount");
    }
    // Only the first insert counts; a refused call must not leave a partly filled row.
    EXPECT_EQ(Count(), 1);
    // Text handed to an INTEGER column is stored as an integer.
    EXPECT_EQ(db.ExecuteScalar("SELECT typeof(age) FROM People").ToString(), "integer");
    // "Nobody" is a well-formed name, so this failure comes from SQLite not finding the table and
    // not from the name or length checks.
    EXPECT_THROW(db.InsertValues("Nobody", {"1"}), SQLiteException);
}

TEST_F(SQLiteAccessTest, UpdateValuesSetsColumnsWhereTheKeyCompares) {
    AddPeople();
    // Ages 50 and 60 satisfy >= 50, so Cid and Dee are both renamed and the call returns 2. The
    // text "50" still compares as a number because the column has INTEGER affinity.
    EXPECT_EQ(db.UpdateValues("People", {"name", "age"}, {"Old", "99"}, "age", ">=", "50"), 2);
    EXPECT_EQ(Names(), "Ann,Bob,Old,Old");
    EXPECT_EQ(db.UpdateValues("People", {"name"}, {"Bee"}, "id", "==", "2"), 1);
    EXPECT_EQ(Names(), "Ann,Bee,Old,Old");
    EXPECT_EQ(MessageOf([&] {
                  db.UpdateValues("People", {"name", "age"}, {"x"}, "id", "=", "1");
              }),
              "colNames.Length!=colValues.Length");
    // The mismatched call named row 1, so an unchanged "Ann" shows that it was refused before any
    // update.
    EXPECT_EQ(Names(), "Ann,Bee,Old,Old");
}

TEST_F(SQLiteAccessTest, DeleteValuesCombinesTermsWithTheirOwnOperators) {
    // useOr picks the method under test, deleted is the expected return value and left the
    // expected result of Names().
    struct Case {
        const char* name;
        bool useOr;
        std::vector<std::string> colNames;
        std::vector<std::string> operations;
        std::vector<SqlValue> colValues;
        std::int64_t deleted;
        const char* left;
    };
    // In the first case Ann matches by name and Dee by age 60 > 50, while Cid at exactly 50 stays.
    // In the second, both terms hold for Ann, who must be counted once. In the third, only 40 and
    // 50 lie strictly between 30 and 60.
    const Case cases[] = {
        {"OR of two terms", true, {"name", "age"}, {"=", ">"}, {"Ann", "50"}, 2, "Bob,Cid"},
        {"OR where both hold on one row",
         true,
         {"id", "age"},
         {"==", "=="},
         {"1", "30"},
         1,
         "Bob,Cid,Dee"},
        {"AND of two terms", false, {"age", "age"}, {">", "<"}, {"30", "60"}, 2, "Ann,Dee"},
        {"AND where one term fails",
         false,
         {"name", "age"},
         {"=", "="},
         {"Ann", "40"},
         0,
         "Ann,Bob,Cid,Dee"},
        {"single term", false, {"name"}, {"LIKE"}, {"%e%"}, 1, "Ann,Bob,Cid"},
        {"not equal", true, {"id"}, {"<>"}, {"3"}, 3, "Cid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the same four rows for each case, whatever the one before it deleted.
        db.ExecuteNonQuery("DELETE FROM People");
        AddPeople();
        std::int64_t deleted =
            c.useOr ? db.DeleteValuesOR("People", c.colNames, c.operations, c.colValues)
                    : db.DeleteValuesAND("People", c.colNames, c.operations, c.colValues);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(Names(), c.left);
    }
}

TEST_F(SQLiteAccessTest, TermListsOfDifferentLengthsFailBeforeAnythingRuns) {
    AddPeople();
    struct Case {
        const char* name;
        std::vector<std::string> colNames;
        std::vector<std::string> operations;
        std::vector<SqlValue> colValues;
    };
    // Each list is the odd one out in turn, so a check that compared only one pair of lengths
    // would let one of these cases through.
    const Case cases[] = {
        {"one value too few", {"id", "age"}, {"=", "="}, {"1"}},
        {"one operator too few", {"id", "age"}, {"="}, {"1", "30"}},
        {"one name too few", {"id"}, {"=", "="}, {"1", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            MessageOf([&] { db.DeleteValuesAND("People", c.colNames, c.operations, c.colValues); }),
            THREE_LENGTHS);
        EXPECT_EQ(
            MessageOf([&] { db.DeleteValuesOR("People", c.colNames, c.operations, c.colValues); }),
            THREE_LENGTHS);
        EXPECT_EQ(MessageOf([&] {
                      db.ReadTable("People", {"name"}, c.colNames, c.operations, c.colValues);
                  }),
                  THREE_LENGTHS);
        // Unequal lengths raise SQLiteException, whereas the empty lists below raise
        // ArgumentException; callers can tell the two apart by type.
        EXPECT_THROW(db.DeleteValuesOR("People", c.colNames, c.operations, c.colValues),
                     SQLiteException);
    }
    // No terms at all would delete every row: refused.
    EXPECT_THROW(db.DeleteValuesAND("People", {}, {}, {}), ArgumentException);
    EXPECT_THROW(db.DeleteValuesOR("People", {}, {}, {}), ArgumentException);
    // Covers all the refused calls above at once: had any one of them deleted something, the count
    // would be below 4.
    EXPECT_EQ(Count(), 4);
}

TEST_F(SQLiteAccessTest, ReadTableReturnsTheItemsOfRowsMatchingEveryTerm) {
    AddPeople();
    // The first list sets the order of the result, so age is column 0 and name column 1. The terms
    // are joined with AND: age > 30 leaves Bob, Cid and Dee, and name != Cid then drops Cid.
    SQLiteDataReader reader =
        db.ReadTable("People", {"age", "name"}, {"age", "name"}, {">", "!="}, {"30", "Cid"});
    std::vector<std::string> rows;
    while (reader.Read())
        rows.push_back(reader.GetString(1) + ":" + std::to_string(reader.GetInt32(0)));
    // ReadTable is given no sort order; the expected list relies on SQLite scanning the table by
    // rowid, which here is the order of insertion.
    EXPECT_EQ(rows, (std::vector<std::string>{"Bob:40", "Dee:60"}));
    EXPECT_EQ(reader.FieldCount(), 2);
}

TEST_F(SQLiteAccessTest, AwkwardValuesAreStoredAndMatchedUnchanged) {
    struct Case {
        const char* name;
        SqlValue value;
    };
    // These strings would end a literal, start a statement or be cut short if they were not bound
    // with their full length. The NUL case passes 12 itself (6 + 1 + 5 characters), because
    // building a string from the bare literal would stop at the NUL.
    const Case cases[] = {
        {"single quote", std::string("O'Brien")},
        {"quotes and SQL", std::string("x'); DROP TABLE People; --")},
        {"double quotes and backslash", std::string("\"a\" \\ b")},
        {"NUL inside", std::string("before\0after", 12)},
        {"non-ASCII", std::string("Zürich 東京 🌍")},
        {"empty", std::string()},
        {"long", std::string(1 << 20, 'x') + "end"},
        {"question mark placeholder", std::string("?")},
    };
    std::int64_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        db.InsertValues("People", {std::to_string(id), c.value, "1"});
        // Rows of earlier cases are still there, so the search by name must find this row alone.
        // That is why the values in the table have to differ from each other, and why the second
        // Read() must give false.
        SQLiteDataReader reader =
            db.ReadTable("People", {"id", "name"}, {"name"}, {"="}, {c.value});
        ASSERT_TRUE(reader.Read());
        EXPECT_EQ(reader.GetInt64(0), id);
        EXPECT_EQ(reader.GetString(1), *c.value);
        EXPECT_FALSE(reader.Read());
    }
    // Still present, so the DROP TABLE text above was stored and not run.
    EXPECT_TRUE(db.IsContainsTable("People"));
    EXPECT_EQ(Count(), id);

    // A missing value becomes SQL NULL, which is not the same as the empty string stored earlier:
    // that one was read back with GetString, while here GetString throws.
    db.InsertValues("People", {"100", std::nullopt, std::nullopt});
    SQLiteDataReader reader = db.ReadTable("People", {"name", "age"}, {"id"}, {"="}, {"100"});
    ASSERT_TRUE(reader.Read());
    EXPECT_TRUE(reader.IsDBNull(0));
    EXPECT_TRUE(reader.GetValue(1).IsNull());
    EXPECT_THROW(reader.GetString(0), InvalidCastException);
}

TEST_F(SQLiteAccessTest, GetMaxRowIdIsZeroForAnEmptyTable) {
    EXPECT_EQ(db.GetMaxRowId("People"), 0);
    // The ids go in as 7 and then 3, so a method that looked at the id column would answer 7 and
    // not 2.
    db.InsertValues("People", {"7", "Ann", "30"});
    db.InsertValues("People", {"3", "Bob", "30"});
    EXPECT_EQ(db.GetMaxRowId("People"), 2);  // People has no INTEGER PRIMARY KEY: rowids count up
    EXPECT_THROW(db.GetMaxRowId("Nobody"), SQLiteException);
}

TEST_F(SQLiteAccessTest, NamesThatAreNotPlainIdentifiersNeverReachSql) {
    AddPeople();
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Names, types and operators cannot be bound as parameters and end up in the SQL text, so they
    // must be checked first. Each case puts unsuitable text in one such place. "*" and "IN" are
    // ordinary SQL, yet they are refused too: an item must be a plain name, and IN is not an
    // accepted operator.
    const Case cases[] = {
        {"table with a statement", [&] { db.ReadFullTable("People; DROP TABLE People"); }},
        {"table with a space", [&] { db.InsertValues("People x", {"1"}); }},
        {"empty table", [&] { db.GetMaxRowId(""); }},
        {"table starting with a digit", [&] { db.CreateTable("1People", {"a"}, {"INTEGER"}); }},
        {"column with a comment", [&] { db.CreateTable("T", {"a--"}, {"INTEGER"}); }},
        {"type with a statement",
         [&] { db.CreateTable("T", {"a"}, {"INTEGER); DROP TABLE People; --"}); }},
        {"update column", [&] { db.UpdateValues("People", {"name=name"}, {"x"}, "id", "=", "1"); }},
        {"update key", [&] { db.UpdateValues("People", {"name"}, {"x"}, "1=1 OR id", "=", "1"); }},
        {"update operator",
         [&] { db.UpdateValues("People", {"name"}, {"x"}, "id", "= 1 OR 1 =", "1"); }},
        {"delete operator", [&] { db.DeleteValuesAND("People", {"id"}, {"> 0 OR id ="}, {"1"}); }},
        {"delete column", [&] { db.DeleteValuesOR("People", {"id OR 1"}, {"="}, {"1"}); }},
        {"read item", [&] { db.ReadTable("People", {"*"}, {"id"}, {"="}, {"1"}); }},
        {"read operator", [&] { db.ReadTable("People", {"id"}, {"id"}, {"IN"}, {"1"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), ArgumentException);
    }
    // The exception type alone would not show that no statement ran. These two lines check that
    // the rows are intact and that no table T was created.
    EXPECT_EQ(Names(), "Ann,Bob,Cid,Dee");
    EXPECT_FALSE(db.IsContainsTable("T"));
}

TEST(SQLAccessObjectHelper, NameChecks) {
    struct Case {
        const char* text;
        // The expected answers of IsPlainIdentifier, IsColumnType and IsComparisonOperator for the
        // same text.
        bool identifier, type, comparison;
    };
    // The three checks overlap. "like" passes all of them, as a name, a one-word type and an
    // operator in lower case. "a b" is only a type, since a type may have several words, and a
    // size in parentheses must hold a number. Spacing matters for operators: "==" passes and "= ="
    // does not.
    const Case cases[] = {
        {"id", true, true, false},
        {"_x9", true, true, false},
        {"pos_x", true, true, false},
        {"9x", false, false, false},
        {"", false, false, false},
        {"a b", false, true, false},
        {"a.b", false, false, false},
        {"a\"b", false, false, false},
        {"é", false, false, false},
        {"VARCHAR(32)", false, true, false},
        {"DECIMAL(10,2)", false, true, false},
        {"UNSIGNED BIG INT", false, true, false},
        {"INT(", false, false, false},
        {"INT()", false, false, false},
        {"INT(1); DROP", false, false, false},
        {"a  b", false, true, false},
        {"=", false, false, true},
        {"==", false, false, true},
        {"!=", false, false, true},
        {"<>", false, false, true},
        {"<=", false, false, true},
        {">=", false, false, true},
        {"like", true, true, true},
        {"IS NOT", false, false, true},
        {"=>", false, false, false},
        {"= =", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SQLAccessObjectHelper::IsPlainIdentifier(c.text), c.identifier);
        EXPECT_EQ(SQLAccessObjectHelper::IsColumnType(c.text), c.type);
        EXPECT_EQ(SQLAccessObjectHelper::IsComparisonOperator(c.text), c.comparison);
    }
}

TEST_F(SQLiteAccessTest, ColumnDeclarationsFollowSQLitesGrammarAndNothingElseReachesSql) {
    struct Case {
        const char* declaration;
        bool accepted;
    };
    // Semicolons and dashes are fine inside a quoted literal, where a doubled quote stands for one
    // quote, but not outside it. "NOT NULL" alone passes because SQLite lets a column go without a
    // type. CHECK, GENERATED and defaults in parentheses are refused although SQLite knows them,
    // and X'0' fails because a blob needs pairs of hex digits.
    const Case cases[] = {
        {"VARCHAR(32) NOT NULL", true},
        {"INTEGER DEFAULT 0", true},
        {"TEXT DEFAULT ''", true},
        {"REAL NOT NULL DEFAULT 1.5", true},
        {"INTEGER DEFAULT -1", true},
        {"REAL DEFAULT +2.5e3", true},
        {"TEXT DEFAULT 'it''s; -- fine'", true},
        {"BLOB DEFAULT X'00ff'", true},
        {"TEXT DEFAULT NULL", true},
        {"TEXT DEFAULT CURRENT_TIMESTAMP", true},
        {"INTEGER PRIMARY KEY AUTOINCREMENT", true},
        {"INTEGER PRIMARY KEY DESC ON CONFLICT REPLACE", true},
        {"TEXT UNIQUE ON CONFLICT IGNORE", true},
        {"TEXT COLLATE NOCASE", true},
        {"INTEGER CONSTRAINT positive NOT NULL", true},
        {"INTEGER REFERENCES People(id) ON DELETE CASCADE", true},
        {"DECIMAL(10, 2)", true},
        {"UNSIGNED BIG INT NULL", true},
        {"NOT NULL", true},
        {"INTEGER); DROP TABLE People; --", false},
        {"TEXT DEFAULT 'x'); DROP TABLE People; --", false},
        {"TEXT DEFAULT 'open", false},
        {"INTEGER -- comment", false},
        {"INTEGER /* comment */", false},
        {"INTEGER CHECK (a > 0)", false},
        {"INTEGER DEFAULT (1 + 1)", false},
        {"INTEGER DEFAULT abs(1)", false},
        {"INTEGER GENERATED ALWAYS AS (1)", false},
        {"TEXT COLLATE \"x\"", false},
        {"INTEGER NOT", false},
        {"INTEGER DEFAULT", false},
        {"VARCHAR(32", false},
        {"VARCHAR(x)", false},
        {"BLOB DEFAULT X'0'", false},
        {"TEXT DEFAULT 'a\nb'", false},
        {"INTEGER;", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        EXPECT_EQ(SQLAccessObjectHelper::IsColumnType(c.declaration), c.accepted);
        // An accepted case leaves T behind; without the drop the next CREATE would fail for the
        // wrong reason, and the check that T is absent would be wrong.
        db.ExecuteNonQuery("DROP TABLE IF EXISTS T");
        if (c.accepted) {
            // Ties the check to the real parser: a declaration that IsColumnType accepts must also
            // get through SQLite.
            EXPECT_NO_THROW(db.CreateTable("T", {"a"}, {c.declaration})) << "SQLite takes it too";
            EXPECT_TRUE(db.IsContainsTable("T"));
        } else {
            EXPECT_THROW(db.CreateTable("T", {"a"}, {c.declaration}), ArgumentException);
            EXPECT_FALSE(db.IsContainsTable("T"));
        }
        EXPECT_TRUE(db.IsContainsTable("People")) << "nothing else ran";
    }
    db.ExecuteNonQuery("DROP TABLE IF EXISTS T");
    db.CreateTable("T", {"name", "level", "score"},
                   {"VARCHAR(32) NOT NULL DEFAULT 'x'", "INTEGER DEFAULT 0", "REAL DEFAULT 1.5"});
    // Leaves out level and score, so their values can only come from the declared defaults.
    db.ExecuteNonQuery("INSERT INTO T(name) VALUES ('a')");
    EXPECT_EQ(db.ExecuteScalar("SELECT level || ' ' || score FROM T").ToString(), "0 1.5")
        << "the defaults are SQLite's own";
}

TEST_F(SQLiteAccessTest, TransactionFailingOnTheKthStatementAppliesNone) {
    // The fixture's table has no key, so the duplicate id below would be accepted without this
    // index.
    db.ExecuteNonQuery("CREATE UNIQUE INDEX PeopleId ON People(id)");
    AddPeople();
    // Changes five rows in all: one insert, two updates (ids 1 and 2), one delete and one insert.
    const std::vector<SqlStatement> good = {
        {"INSERT INTO People VALUES (?, ?, ?)", {"10", "New", "1"}},
        {"UPDATE People SET age = age + 1 WHERE id <= ?", {"2"}},
        {"DELETE FROM People WHERE name = ?", {"Dee"}},
        {"INSERT INTO People VALUES (?, ?, ?)", {"11", "Two", "2"}},
    };
    struct Failure {
        const char* name;
        SqlStatement statement;
    };
    // The statements fail for different reasons: a broken constraint, text that does not compile,
    // an unknown table, and values that do not fit the statement. The last two tests of this list
    // below refer to entries 0 and 4 by index, so keep the order.
    const Failure failures[] = {
        {"duplicate key", {"INSERT INTO People VALUES (?, ?, ?)", {"1", "Dup", "1"}}},
        {"syntax error", {"INSERT INTO People VALUES ((("}},
        {"missing table", {"DELETE FROM Nobody"}},
        {"too many values", {"DELETE FROM People WHERE id = ?", {"1", "2"}}},
        {"parameters on two statements", {"DELETE FROM People; DELETE FROM People", {"1"}}},
    };
    for (const Failure& failure : failures) {
        // k runs from 0 to 4, which puts the bad statement before, between and after the good
        // ones. With k = 4, all four good statements have already run and must be undone.
        for (std::size_t k = 0; k <= good.size(); ++k) {
            SCOPED_TRACE(std::string(failure.name) + " as statement " + std::to_string(k + 1));
            std::vector<SqlStatement> list = good;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), failure.statement);
            // The exception type depends on the failure: entry 0 gives SQLiteException and entry 4
            // ArgumentException, as checked below.
            EXPECT_ANY_THROW(db.ExecuteNonQueryTransaction(list));
            EXPECT_EQ(Names(), "Ann,Bob,Cid,Dee");
            // Catches an UPDATE that was not rolled back, which the names would not show: 30 + 40
            // + 50 + 60 = 180, against 182 had it stayed.
            EXPECT_EQ(db.ExecuteScalar("SELECT sum(age) FROM People").integer, 180);
        }
    }
    EXPECT_THROW(db.ExecuteNonQueryTransaction({failures[0].statement}), SQLiteException);
    EXPECT_THROW(db.ExecuteNonQueryTransaction({failures[4].statement}), ArgumentException);

    // The connection is left outside any transaction and the good list commits.
    EXPECT_EQ(db.ExecuteNonQueryTransaction(good), 5);
    EXPECT_EQ(Names(), "Ann,Bob,Cid,New,Two");
}

TEST_F(SQLiteAccessTest, TransactionInsideTheCallersTransactionLeavesItOpen) {
    AddPeople();
    db.BeginTransaction();
    // Eve is not committed yet. A rollback during the refused call would lose her, and a DELETE
    // that ran would leave no rows at all.
    db.InsertValues("People", {"5", "Eve", "70"});
    // SQLite cannot nest; the caller's own transaction must survive the refusal.
    EXPECT_THROW(db.ExecuteNonQueryTransaction({"DELETE FROM People"}), SQLiteException);
    db.EndTransaction();
    EXPECT_EQ(Names(), "Ann,Bob,Cid,Dee,Eve");
}

TEST_F(SQLiteAccessTest, ExecuteNonQueryCountsChangedRowsOnly) {
    AddPeople();
    EXPECT_EQ(db.ExecuteNonQuery("UPDATE People SET age = 1 WHERE id > ?", {"1"}), 3);
    // A statement that changes no row must not report the previous one's count.
    EXPECT_EQ(db.ExecuteNonQuery("CREATE TABLE Other(a INTEGER)"), 0);
    EXPECT_EQ(db.ExecuteNonQuery("SELECT * FROM People"), 0);
    // Several statements in one text are run in turn and their counts added: 1 + 1.
    EXPECT_EQ(
        db.ExecuteNonQuery("DELETE FROM People WHERE id = 1; DELETE FROM People WHERE id = 2;"), 2);
    EXPECT_EQ(db.ExecuteNonQuery("  "), 0);
    // A query without rows gives a null value and does not throw.
    EXPECT_TRUE(db.ExecuteScalar("SELECT name FROM People WHERE id = 99").IsNull());
    EXPECT_EQ(db.ExecuteScalar("SELECT name FROM People WHERE id = ?", {"3"}).ToString(), "Cid");
}

TEST_F(SQLiteAccessTest, ReusedStatementsStayCorrect) {
    AddPeople();
    // Two readers over the same text at once each get their own statement.
    SQLiteDataReader first =
        db.ExecuteQuery("SELECT name FROM People WHERE age > ? ORDER BY id", {"30"});
    SQLiteDataReader second =
        db.ExecuteQuery("SELECT name FROM People WHERE age > ? ORDER BY id", {"50"});
    ASSERT_TRUE(first.Read());
    ASSERT_TRUE(second.Read());
    EXPECT_EQ(first.GetString(0), "Bob");
    EXPECT_EQ(second.GetString(0), "Dee");
    ASSERT_TRUE(first.Read());
    EXPECT_EQ(first.GetString(0), "Cid");
    first.Close();
    second.Close();

    // A cached statement follows a change of the schema.
    EXPECT_EQ(db.ReadFullTable("People").FieldCount(), 3);
    db.ExecuteNonQuery("ALTER TABLE People ADD COLUMN town TEXT");
    EXPECT_EQ(db.ReadFullTable("People").FieldCount(), 4);
    // The count of columns that InsertValues checks against must follow the change as well: four
    // values are now right.
    EXPECT_EQ(db.InsertValues("People", {"5", "Eve", "70", "Oslo"}), 1);

    // A statement whose run failed is reset before it is reused.
    EXPECT_THROW(db.ExecuteNonQuery("INSERT INTO People(id, age) VALUES (?, ?)", {"6", "x", "y"}),
                 SQLiteException);
    // Same text as the failed call, which had three values for two placeholders. Nothing of that
    // run may remain.
    EXPECT_EQ(db.ExecuteNonQuery("INSERT INTO People(id, age) VALUES (?, ?)", {"6", "80"}), 1);
    EXPECT_EQ(Count(), 6);
}

TEST_F(SQLiteAccessTest, ReaderGettersCheckTheStoredValue) {
    db.ExecuteNonQuery(
        "CREATE TABLE V(small INTEGER, big INTEGER, text TEXT, real REAL, none TEXT)");
    // -32768 is the lowest int16, 40000 is above 32767 but fits an int32, and '12' stays text in
    // its TEXT column although it looks like a number.
    db.ExecuteNonQuery("INSERT INTO V VALUES (-32768, 40000, '12', 1.5, NULL)");
    SQLiteDataReader reader = db.ExecuteQuery("SELECT * FROM V");
    EXPECT_THROW(reader.GetInt32(0), InvalidOperationException);  // before the first row
    ASSERT_TRUE(reader.Read());
    struct Case {
        const char* name;
        std::function<void()> call;
        bool fails;
    };
    // The integer getters take only stored integers, so '12' and 1.5 are refused and not
    // converted. GetDouble also takes an integer, and GetString turns numbers into text; neither
    // the integer getters nor GetString accept NULL.
    const Case cases[] = {
        {"int16 at its minimum", [&] { EXPECT_EQ(reader.GetInt16(0), -32768); }, false},
        {"int16 out of range", [&] { reader.GetInt16(1); }, true},
        {"int32 of a big value", [&] { EXPECT_EQ(reader.GetInt32(1), 40000); }, false},
        {"int32 of text", [&] { reader.GetInt32(2); }, true},
        {"int64 of a real", [&] { reader.GetInt64(3); }, true},
        {"int64 of NULL", [&] { reader.GetInt64(4); }, true},
        {"double of an integer", [&] { EXPECT_EQ(reader.GetDouble(1), 40000.0); }, false},
        {"double of text", [&] { reader.GetDouble(2); }, true},
        {"string of an integer", [&] { EXPECT_EQ(reader.GetString(0), "-32768"); }, false},
        {"string of a real", [&] { EXPECT_EQ(reader.GetString(3), "1.5"); }, false},
        {"string of NULL", [&] { reader.GetString(4); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            EXPECT_THROW(c.call(), InvalidCastException);
        } else {
            // A wrong value is reported by the EXPECT_EQ inside the lambda; this line only adds
            // that the getter did not throw.
            EXPECT_NO_THROW(c.call());
        }
    }
    EXPECT_EQ(reader.GetName(2), "text");
    // There are five columns, so valid indexes run from 0 to 4.
    EXPECT_THROW(reader.GetInt32(5), Vorn::IndexOutOfRangeException);
    EXPECT_THROW(reader.GetInt32(-1), Vorn::IndexOutOfRangeException);
    EXPECT_FALSE(reader.Read());
    // Asked again after the end, the reader must keep saying false. Stepping a finished SQLite
    // statement once more would start the query over.
    EXPECT_FALSE(reader.Read());
    EXPECT_THROW(reader.GetInt32(0), InvalidOperationException);
    reader.Close();
    EXPECT_TRUE(reader.IsClosed());
    // A closed reader throws, whereas one that has run out of rows returns false.
    EXPECT_THROW(reader.Read(), InvalidOperationException);
}

TEST_F(SQLiteAccessTest, QueriesMustBeOneStatement) {
    // SQLite compiles only the first statement of a text, so the second one would otherwise be
    // dropped without notice.
    EXPECT_THROW(db.ExecuteQuery("SELECT 1; SELECT 2"), ArgumentException);
    EXPECT_THROW(db.ExecuteQuery(" ; "), ArgumentException);
    // A trailing semicolon and blanks do not count as a second statement.
    EXPECT_EQ(db.ExecuteScalar("SELECT 1 ;  ").integer, 1);
}

TEST_F(SQLiteAccessTest, BeginAndEndTransactionCommitTogether) {
    db.BeginTransaction();
    AddPeople();
    db.EndTransaction();
    EXPECT_EQ(Count(), 4);
    db.BeginTransaction();
    db.ExecuteNonQuery("DELETE FROM People");
    // A transaction begun through the method can also be ended by SQL text; the four rows are back
    // because the DELETE was still uncommitted.
    db.ExecuteNonQuery("rollback;");
    EXPECT_EQ(Count(), 4);
}

TEST_F(SQLiteAccessTest, OpensInWalJournalMode) {
    EXPECT_EQ(db.ExecuteScalar("PRAGMA journal_mode").ToString(), "wal");
}

TEST_F(SQLiteAccessTest, EveryOperationFailsOnceClosed) {
    AddPeople();
    // Left open on a row on purpose: closing the connection must make the reader throw and not let
    // it touch a statement that is gone.
    SQLiteDataReader reader = db.ReadFullTable("People");
    ASSERT_TRUE(reader.Read());
    db.CloseConnection();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(reader.Read(), InvalidOperationException);
    EXPECT_THROW(reader.GetInt32(0), InvalidOperationException);
    EXPECT_THROW(db.ReadFullTable("People"), InvalidOperationException);
    EXPECT_THROW(db.ExecuteNonQueryTransaction({"DELETE FROM People"}), InvalidOperationException);
    // Closing twice is allowed and does nothing more.
    db.CloseConnection();

    // A new connection finds all four rows, so closing lost nothing.
    SQLiteAccess again(file.Path());
    EXPECT_EQ(again.ExecuteScalar("SELECT count(*) FROM People").integer, 4);
}

TEST(SQLiteAccessOpen, FailureIsLoggedAndLaterOperationsSayWhy) {
    // Has to be installed before the object is built, because the message is logged while the
    // constructor opens the file.
    auto log = Engine::CaptureLogSink::Install();
    // SQLite creates a missing file but not a missing folder, so the open fails. The constructor
    // does not throw; IsOpen() tells the caller.
    SQLiteAccess db(testing::TempDir() + "no/such/folder/x.db");
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"unable to open database file"});
    EXPECT_TRUE(log->Lines(Engine::LogType::Error).empty());
    EXPECT_FALSE(db.IsOpen());
    try {
        db.ExecuteNonQuery("SELECT 1");
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        // The reason from the failed open is kept and repeated in later errors, long after the log
        // line was written.
        EXPECT_EQ(std::string(e.what()),
                  "No connection to the database: unable to open database file");
    }
    EXPECT_THROW(db.IsContainsTable("x"), InvalidOperationException);
}
