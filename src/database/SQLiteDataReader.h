#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "database/SQLiteValue.h"

namespace Vorn::Framework::SQLite {

class SQLiteConnection;
class SQLiteStatement;

// A forward-only reader over a query's result rows; columns are read by index on
// the row Read() moved to. Closing (or destroying) it hands its statement back to
// the connection for reuse. Reading before the first row, after the last, or once
// the reader or its connection is closed throws InvalidOperationException.
// The thread that owns the connection only.
class SQLiteDataReader {
public:
    SQLiteDataReader(std::shared_ptr<SQLiteConnection> connection, std::string sql,
                     std::unique_ptr<SQLiteStatement> statement, bool cacheable);
    ~SQLiteDataReader();
    SQLiteDataReader(SQLiteDataReader&& other) noexcept;
    SQLiteDataReader& operator=(SQLiteDataReader&& other) noexcept;
    SQLiteDataReader(const SQLiteDataReader&) = delete;
    SQLiteDataReader& operator=(const SQLiteDataReader&) = delete;

    // Moves to the next row; false once the rows are exhausted.
    bool Read();
    // The shape of the result. Asked before the first Read(), they run the
    // statement up to its first row, so that a statement prepared before a schema
    // change answers for the schema it will run against.
    int FieldCount();
    std::string GetName(int column);
    bool IsDBNull(int column) const;

    // An INTEGER value that fits the type; anything else (NULL, text, real, out of
    // range) throws InvalidCastException naming the column.
    std::int16_t GetInt16(int column) const;
    std::int32_t GetInt32(int column) const;
    std::int64_t GetInt64(int column) const;
    // An INTEGER or REAL value.
    double GetDouble(int column) const;
    // Any value but NULL, in its text form (text and blobs byte for byte).
    std::string GetString(int column) const;
    SQLiteValue GetValue(int column) const;

    void Close();
    bool IsClosed() const { return _statement == nullptr; }

private:
    void CheckOpen() const;
    void Start();
    const SQLiteStatement& Row(int column) const;
    std::int64_t Integer(int column, std::int64_t min, std::int64_t max, const char* type) const;

    std::shared_ptr<SQLiteConnection> _connection;
    std::string _sql;
    std::unique_ptr<SQLiteStatement> _statement;
    bool _cacheable = false;
    int _columnCount = -1;  // known once the statement has run
    bool _started = false;  // the statement has been stepped at least once
    bool _peeked = false;   // that first step is not yet handed out by Read()
    bool _peekedRow = false;
    bool _onRow = false;
    bool _done = false;
};

}  // namespace Vorn::Framework::SQLite
