/*
 * Wraps the SQLite C API for one prepared statement and turns its failures into SQLiteException.
 * Prepare() compiles the SQL, Bind() fills the parameters, Step() moves through the rows, and the
 * Column methods read the row last stepped to. Reset() or Rewind() must come before a stepped
 * statement is bound again, since SQLite refuses to bind one that has not been reset. A failed
 * Step() resets the statement and drops its bindings before throwing.
 */
#include "database/SQLiteStatement.h"

#include <sqlite3.h>

#include <limits>

#include "database/SQLiteException.h"

namespace Vorn::Framework::SQLite {

void ThrowSQLiteError(sqlite3* db, int resultCode) {
    // The connection's message belongs to its last call; when that was not the
    // failing one (a bind, say), the code's own text is the honest message.
    const char* message = db != nullptr && sqlite3_extended_errcode(db) == resultCode
                              ? sqlite3_errmsg(db)
                              : sqlite3_errstr(resultCode);
    throw SQLiteException(message, resultCode);
}

namespace {

// "0", or an optional '-' and digits without a leading zero, within int64: the
// texts whose numeric affinity conversion is exactly that integer.
bool CanonicalInteger(const std::string& text, std::int64_t& value) {
    const std::size_t size = text.size();
    const bool negative = size > 0 && text[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (i == size)
        return false;
    if (text[i] == '0') {
        // Returning false is no error here: Bind() then sends a text such as "007" or "-0" as it
        // stands.
        if (negative || size != 1)
            return false;
        value = 0;
        return true;
    }
    if (size - i > 19)
        return false;  // 19 digits cannot overflow the unsigned sum
    std::uint64_t magnitude = 0;
    for (; i < size; ++i) {
        // A character below '0' wraps to a huge unsigned number, so the single test against 9
        // rejects both sides: '/' gives 47 - 48, which ends far above 9.
        unsigned digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit > 9)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t MAX = std::numeric_limits<std::int64_t>::max();
    // The negative side reaches one further: 9223372036854775808 is accepted after a minus sign
    // and refused without one.
    if (magnitude > MAX + (negative ? 1 : 0))
        return false;
    // Subtracting while still unsigned avoids the signed overflow that negating
    // 9223372036854775808 as an int64 would meet.
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

std::string SQLiteValue::ToString() const {
    switch (kind) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(integer);
        case Kind::Real: {
            char text[64];
            // The '!' keeps a decimal point in the result, so 2.0 becomes "2.0" and cannot be
            // mistaken for the integer "2".
            sqlite3_snprintf(sizeof text, text, "%!.15g", real);
            return text;
        }
        case Kind::Text:
        case Kind::Blob:
            return bytes;
    }
    return {};
}

std::unique_ptr<SQLiteStatement> SQLiteStatement::Prepare(sqlite3* db, std::string_view sql,
                                                          bool persistent, std::size_t& consumed) {
    // The length goes to SQLite as an int; a larger size could turn negative, which SQLite takes
    // to mean text up to a zero byte.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw SQLiteException("string or blob too big", SQLITE_TOOBIG);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, &tail);
    if (rc != SQLITE_OK) {
        // SQLite leaves the statement null on failure and finalizing null does nothing, so the
        // connection's error message survives for the throw.
        sqlite3_finalize(statement);
        ThrowSQLiteError(db, rc);
    }
    // For "SELECT 1; SELECT 2" the tail points just past the semicolon, so consumed is 9 and the
    // caller can continue there. It is set before the null return, so a part with no statement
    // reports its length too.
    consumed = tail != nullptr ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
    if (statement == nullptr)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SQLiteStatement>(new SQLiteStatement(db, statement));
}

SQLiteStatement::~SQLiteStatement() {
    sqlite3_finalize(_statement);
}

void SQLiteStatement::Fail(int resultCode) {
    // Read the message before the reset, which may replace it.
    std::string message = sqlite3_extended_errcode(_db) == resultCode ? sqlite3_errmsg(_db)
                                                                      : sqlite3_errstr(resultCode);
    // The reset makes the statement usable again; clearing the bindings drops pointers into the
    // caller's buffers that Bind() stored if copy was false.
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
    throw SQLiteException(message, resultCode);
}

void SQLiteStatement::Bind(const std::vector<SqlValue>& values, bool copy,
                           const std::vector<bool>* numeric) {
    int count = sqlite3_bind_parameter_count(_statement);
    if (values.size() != static_cast<std::size_t>(count)) {
        throw SQLiteException("the statement takes " + std::to_string(count) + " parameters but " +
                                  std::to_string(values.size()) + " values were given",
                              SQLITE_RANGE);
    }
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
    for (int i = 0; i < count; ++i) {
        const SqlValue& value = values[i];
        int rc;
        std::int64_t integer = 0;
        if (!value) {
            rc = sqlite3_bind_null(_statement, i + 1);
        } else if (numeric != nullptr && static_cast<std::size_t>(i) < numeric->size() &&
                   (*numeric)[i] && CanonicalInteger(*value, integer)) {
            rc = sqlite3_bind_int64(_statement, i + 1, integer);
        } else {
            // An empty string binds as empty text, not as NULL, because its data() pointer is not
            // null.
            rc = sqlite3_bind_text64(_statement, i + 1, value->data(), value->size(),
                                     copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            // Removes the values bound before the failing one, so no half-filled set remains.
            sqlite3_clear_bindings(_statement);
            ThrowSQLiteError(_db, rc);
        }
    }
}

bool SQLiteStatement::Step() {
    int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(rc);
}

void SQLiteStatement::Reset() {
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

void SQLiteStatement::Rewind() {
    sqlite3_reset(_statement);
}

int SQLiteStatement::ParameterCount() const {
    return sqlite3_bind_parameter_count(_statement);
}

int SQLiteStatement::ColumnCount() const {
    return sqlite3_column_count(_statement);
}

std::string SQLiteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(_statement, column);
    // SQLite returns null when it runs out of memory for the name, and a std::string cannot be
    // built from null.
    return name != nullptr ? name : "";
}

SQLiteValue::Kind SQLiteStatement::ColumnKind(int column) const {
    switch (sqlite3_column_type(_statement, column)) {
        case SQLITE_INTEGER:
            return SQLiteValue::Kind::Integer;
        case SQLITE_FLOAT:
            return SQLiteValue::Kind::Real;
        case SQLITE_TEXT:
            return SQLiteValue::Kind::Text;
        case SQLITE_BLOB:
            return SQLiteValue::Kind::Blob;
        default:
            return SQLiteValue::Kind::Null;
    }
}

std::int64_t SQLiteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(_statement, column);
}

bool SQLiteStatement::ColumnInteger(int column, std::int64_t& value) const {
    // One column lookup serves both the type and the value.
    sqlite3_value* cell = sqlite3_column_value(_statement, column);
    if (sqlite3_value_type(cell) != SQLITE_INTEGER)
        return false;
    value = sqlite3_value_int64(cell);
    return true;
}

double SQLiteStatement::ColumnDouble(int column) const {
    return sqlite3_column_double(_statement, column);
}

std::string_view SQLiteStatement::ColumnBytes(int column) const {
    // Text and blobs only: the pointer first, then the size, as SQLite asks.
    const void* data = sqlite3_column_type(_statement, column) == SQLITE_BLOB
                           ? sqlite3_column_blob(_statement, column)
                           : static_cast<const void*>(sqlite3_column_text(_statement, column));
    int size = sqlite3_column_bytes(_statement, column);
    // A zero-length blob comes back as a null pointer and gives an empty view.
    if (data == nullptr)
        return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

std::string SQLiteStatement::ColumnText(int column) const {
    return ColumnValue(column).ToString();
}

SQLiteValue SQLiteStatement::ColumnValue(int column) const {
    SQLiteValue value;
    // The kind is read before the value, since SQLite leaves the type undefined once a read has
    // converted the column.
    value.kind = ColumnKind(column);
    switch (value.kind) {
        case SQLiteValue::Kind::Null:
            break;
        case SQLiteValue::Kind::Integer:
            value.integer = ColumnInt64(column);
            break;
        case SQLiteValue::Kind::Real:
            value.real = ColumnDouble(column);
            break;
        case SQLiteValue::Kind::Text:
        case SQLiteValue::Kind::Blob:
            // Copies the bytes so that the result outlives the next Step().
            value.bytes = std::string(ColumnBytes(column));
            break;
    }
    return value;
}

}  // namespace Vorn::Framework::SQLite
