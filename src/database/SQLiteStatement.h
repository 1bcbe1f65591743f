#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/SQLiteValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Vorn::Framework::SQLite {

// One prepared SQLite statement (RAII over sqlite3_stmt): binding, stepping and
// reading the current row. Used by SQLiteCommand, SQLiteDataReader and the
// connection's statement cache. The thread that owns the connection only.
class SQLiteStatement {
public:
    // Prepares the first statement of `sql`. `consumed` receives the number of bytes
    // that statement took; the result is null when that part holds no statement
    // (only blanks or comments). Throws SQLiteException on a syntax or schema error.
    static std::unique_ptr<SQLiteStatement> Prepare(sqlite3* db, std::string_view sql,
                                                    bool persistent, std::size_t& consumed);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Binds every value as text (absent as NULL). `copy` false lets SQLite read the
    // caller's buffers in place; they must then outlive the stepping. Where
    // `numeric` marks a parameter bound for a column of INTEGER, NUMERIC or REAL
    // affinity, a value in canonical decimal integer form is bound as that integer:
    // what the column's affinity would store for the text, without parsing it.
    void Bind(const std::vector<SqlValue>& values, bool copy,
              const std::vector<bool>* numeric = nullptr);
    // Advances to the next row: true on a row, false when done. A failure resets the
    // statement and throws SQLiteException with SQLite's message.
    bool Step();
    // Back to before the first row with no values bound, ready for reuse.
    void Reset();
    // Back to before the first row, values still bound: for a statement that is
    // bound afresh before it runs again.
    void Rewind();

    int ParameterCount() const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;
    SQLiteValue::Kind ColumnKind(int column) const;
    std::int64_t ColumnInt64(int column) const;
    // The column's value when SQLite keeps it as an INTEGER; false otherwise.
    bool ColumnInteger(int column, std::int64_t& value) const;
    double ColumnDouble(int column) const;
    std::string_view ColumnBytes(int column) const;
    // Integers and reals rendered as SQLite renders them, text and blobs as stored.
    std::string ColumnText(int column) const;
    SQLiteValue ColumnValue(int column) const;

    sqlite3* Connection() const { return _db; }

private:
    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement) : _db(db), _statement(statement) {}
    [[noreturn]] void Fail(int resultCode);

    sqlite3* _db;
    sqlite3_stmt* _statement;
};

// Throws SQLiteException with the connection's message for the result code.
[[noreturn]] void ThrowSQLiteError(sqlite3* db, int resultCode);

}  // namespace Vorn::Framework::SQLite
