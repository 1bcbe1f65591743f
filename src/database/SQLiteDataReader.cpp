/*
 * Walks the rows of a prepared statement and turns the columns of the current row into C++ values.
 * Read() steps the statement; FieldCount() and GetName() go through Start(), which may take the
 * first step early and leave its outcome in _peekedRow for Read() to hand out. The getters reach
 * the statement through Row(), which first checks the reader, the row and the index. Close(), also
 * run by the destructor and by move assignment, ends the reader and offers a cacheable statement
 * back to an open connection.
 */
#include "database/SQLiteDataReader.h"

#include <limits>

#include "base/Exceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteStatement.h"

namespace Vorn::Framework::SQLite {

SQLiteDataReader::SQLiteDataReader(std::shared_ptr<SQLiteConnection> connection, std::string sql,
                                   std::unique_ptr<SQLiteStatement> statement, bool cacheable)
    : _connection(std::move(connection)),
      _sql(std::move(sql)),
      _statement(std::move(statement)),
      _cacheable(cacheable) {}

SQLiteDataReader::~SQLiteDataReader() {
    Close();
}

// Moving the unique_ptr leaves other with a null statement, so it counts as closed and its
// destructor does nothing more.
SQLiteDataReader::SQLiteDataReader(SQLiteDataReader&& other) noexcept
    : _connection(std::move(other._connection)),
      _sql(std::move(other._sql)),
      _statement(std::move(other._statement)),
      _cacheable(other._cacheable),
      _columnCount(other._columnCount),
      _started(other._started),
      _peeked(other._peeked),
      _peekedRow(other._peekedRow),
      _onRow(other._onRow),
      _done(other._done) {}

SQLiteDataReader& SQLiteDataReader::operator=(SQLiteDataReader&& other) noexcept {
    if (this != &other) {
        // Runs before the members are overwritten, because Close() needs the old _connection and
        // _sql to give back the old statement.
        Close();
        _connection = std::move(other._connection);
        _sql = std::move(other._sql);
        _statement = std::move(other._statement);
        _cacheable = other._cacheable;
        _columnCount = other._columnCount;
        _started = other._started;
        _peeked = other._peeked;
        _peekedRow = other._peekedRow;
        _onRow = other._onRow;
        _done = other._done;
    }
    return *this;
}

void SQLiteDataReader::CheckOpen() const {
    // Tested first because a moved-from reader has a null _connection as well, which the next
    // check would dereference.
    if (_statement == nullptr)
        throw InvalidOperationException("The reader is closed.");
    if (!_connection->IsOpen())
        throw InvalidOperationException("The connection is closed.");
}

void SQLiteDataReader::Start() {
    CheckOpen();
    if (_started)
        return;
    // The flags below change after Step() returns, so a step that throws leaves the reader
    // unstarted.
    _peekedRow = _statement->Step();
    _started = true;
    _peeked = true;
    _columnCount = _statement->ColumnCount();
}

bool SQLiteDataReader::Read() {
    CheckOpen();
    if (_done)
        return false;
    // After FieldCount(), the first Read() reports the row already stepped to and the second steps
    // on to row two; without this branch the first row would be skipped.
    if (_peeked) {
        _peeked = false;
        _onRow = _peekedRow;
    } else {
        _onRow = _statement->Step();
        if (!_started)
            _columnCount = _statement->ColumnCount();
        _started = true;
    }
    // Remembers the end, because calling sqlite3_step again on a finished statement would run the
    // query from the start.
    _done = !_onRow;
    return _onRow;
}

int SQLiteDataReader::FieldCount() {
    Start();
    return _statement->ColumnCount();
}

std::string SQLiteDataReader::GetName(int column) {
    Start();
    if (column < 0 || column >= _statement->ColumnCount())
        throw IndexOutOfRangeException();
    return _statement->ColumnName(column);
}

const SQLiteStatement& SQLiteDataReader::Row(int column) const {
    CheckOpen();
    if (!_onRow)
        throw InvalidOperationException("No current row.");
    if (column < 0 || column >= _columnCount)
        throw IndexOutOfRangeException();
    return *_statement;
}

bool SQLiteDataReader::IsDBNull(int column) const {
    return Row(column).ColumnKind(column) == SQLiteValue::Kind::Null;
}

std::int64_t SQLiteDataReader::Integer(int column, std::int64_t min, std::int64_t max,
                                       const char* type) const {
    const SQLiteStatement& row = Row(column);
    std::int64_t value = 0;
    if (!row.ColumnInteger(column, value)) {
        throw InvalidCastException("Column " + std::to_string(column) + " (" +
                                   row.ColumnName(column) + ") does not hold an integer.");
    }
    // Both bounds are inclusive. GetInt16() on a stored 40000 exceeds 32767 and throws, so the
    // narrowing casts in the callers cannot change a value.
    if (value < min || value > max) {
        throw InvalidCastException("Column " + std::to_string(column) + " (" +
                                   row.ColumnName(column) + ") holds " + std::to_string(value) +
                                   ", out of range for " + type + ".");
    }
    return value;
}

std::int16_t SQLiteDataReader::GetInt16(int column) const {
    return static_cast<std::int16_t>(Integer(column, std::numeric_limits<std::int16_t>::min(),
                                             std::numeric_limits<std::int16_t>::max(), "Int16"));
}

std::int32_t SQLiteDataReader::GetInt32(int column) const {
    return static_cast<std::int32_t>(Integer(column, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(), "Int32"));
}

std::int64_t SQLiteDataReader::GetInt64(int column) const {
    return Integer(column, std::numeric_limits<std::int64_t>::min(),
                   std::numeric_limits<std::int64_t>::max(), "Int64");
}

double SQLiteDataReader::GetDouble(int column) const {
    const SQLiteStatement& row = Row(column);
    SQLiteValue::Kind kind = row.ColumnKind(column);
    // Text such as "1.5" is refused, not converted, and so is NULL, which SQLite would otherwise
    // read as 0.0.
    if (kind != SQLiteValue::Kind::Integer && kind != SQLiteValue::Kind::Real) {
        throw InvalidCastException("Column " + std::to_string(column) + " (" +
                                   row.ColumnName(column) + ") does not hold a number.");
    }
    return row.ColumnDouble(column);
}

std::string SQLiteDataReader::GetString(int column) const {
    const SQLiteStatement& row = Row(column);
    switch (row.ColumnKind(column)) {
        case SQLiteValue::Kind::Null:
            throw InvalidCastException("Column " + std::to_string(column) + " (" +
                                       row.ColumnName(column) + ") is NULL.");
        case SQLiteValue::Kind::Text:
        case SQLiteValue::Kind::Blob:
            // Copied with its length, since the bytes belong to SQLite and last no longer than the
            // current row.
            return std::string(row.ColumnBytes(column));
        default:
            return row.ColumnText(column);
    }
}

SQLiteValue SQLiteDataReader::GetValue(int column) const {
    return Row(column).ColumnValue(column);
}

void SQLiteDataReader::Close() {
    if (_statement == nullptr)
        return;
    if (_cacheable && _connection->IsOpen()) {
        _connection->Release(_sql, std::move(_statement));
    }
    // Destroys, and so finalizes, a statement that was not handed to Release() above.
    _statement.reset();
    _peeked = false;
    _onRow = false;
    _done = true;
}

}  // namespace Vorn::Framework::SQLite
