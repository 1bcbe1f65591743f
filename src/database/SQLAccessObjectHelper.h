#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vorn::Framework::SQLite {

// Builds the SQL text of the row classes' tables, and checks every name that goes
// into SQL text (tables, columns, types, keys, comparison operators), so that a
// caller's mistake fails before a statement runs instead of changing what it does.
// Any thread.
class SQLAccessObjectHelper {
public:
    // "CREATE TABLE " tableName "( " name0 " " type0 {", " name " " type} ", PRIMARY KEY ("
    // key ")  ) ". Throws ArgumentException for a name that is not a plain identifier
    // or for column lists of different lengths.
    static std::string CreateTableSqlString(const std::string& tableName, const std::string& key,
                                            const std::vector<std::string>& colNames,
                                            const std::vector<std::string>& colTypes);

    // A plain identifier: a letter or '_', then letters, digits and '_'.
    static bool IsPlainIdentifier(std::string_view name);
    // A column declaration after its name, in SQLite's column-definition grammar:
    // a type of one or more words with an optional size ("VARCHAR(32)",
    // "DECIMAL(10,2)"), then constraints (PRIMARY KEY [ASC|DESC] [ON CONFLICT ..]
    // [AUTOINCREMENT], NOT NULL, NULL, UNIQUE, DEFAULT with a literal, COLLATE,
    // REFERENCES, CONSTRAINT name). Expressions (CHECK, DEFAULT (expr)), quoted
    // names, comments and ';' are refused: nothing can end the statement or run
    // other SQL.
    static bool IsColumnType(std::string_view type);
    // One of the comparison operators: = == != <> < <= > >= IS, IS NOT, LIKE, GLOB
    // (words in any case).
    static bool IsComparisonOperator(std::string_view operation);

    // Throw ArgumentException naming `paramName` when the check fails.
    static void CheckIdentifier(std::string_view name, const char* paramName);
    static void CheckIdentifiers(const std::vector<std::string>& names, const char* paramName);
    static void CheckColumnType(std::string_view type, const char* paramName);
    static void CheckComparisonOperator(std::string_view operation, const char* paramName);
};

}  // namespace Vorn::Framework::SQLite
