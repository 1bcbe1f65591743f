/*
 * Runs SQL text on a shared connection and hands the results back as change counts, readers or
 * single values. A text with one statement is taken from the connection's statement cache, and
 * after a non-query it stays held here so that the next run of the same text can start at once.
 * Texts with several statements are prepared and run one after another, without parameters.
 * Non-queries are stepped to their end here, while a query is only bound and then stepped through
 * the reader. Every run first checks that the connection is still open.
 */
#include "database/SQLiteCommand.h"

#include <sqlite3.h>

#include <string_view>

#include "base/Exceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteException.h"
#include "database/SQLiteStatement.h"

namespace Vorn::Framework::SQLite {

namespace {

// Only `text` is folded to lower case, so `part` must already be lower case. Adding the sizes in
// the loop condition, rather than subtracting them, keeps a `text` shorter than `part` from
// wrapping around.
bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < part.size() && lower(text[at + i]) == part[i])
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

// SQLite's rules for a column's affinity from its declared type, in their order.
bool IsNumericAffinity(std::string_view declaredType) {
    // This test must come first: a type such as "CHARINT" matches both "int" and "char", and
    // SQLite gives it INTEGER affinity.
    if (ContainsIgnoreCase(declaredType, "int"))
        return true;
    for (const char* text : {"char", "clob", "text"}) {
        if (ContainsIgnoreCase(declaredType, text))
            return false;
    }
    if (declaredType.empty() || ContainsIgnoreCase(declaredType, "blob"))
        return false;
    return true;  // REAL or NUMERIC
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A comment after the statement is not blank: ExecuteNonQuery then takes its multi-statement path,
// and ExecuteReader refuses the text.
bool IsBlankTail(std::string_view tail) {
    for (char c : tail) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return false;
    }
    return true;
}

std::int64_t StepThrough(SQLiteConnection& connection, SQLiteStatement& statement) {
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so only a
    // statement that moved the total changed rows of its own.
    std::int64_t before = connection.TotalChanges();
    // Rows the statement returns are discarded; stepping to the end is what completes its work.
    while (statement.Step()) {
    }
    return connection.TotalChanges() != before ? connection.Changes() : 0;
}

}  // namespace

SQLiteCommand::SQLiteCommand(std::shared_ptr<SQLiteConnection> connection)
    : _connection(std::move(connection)) {}

SQLiteCommand::~SQLiteCommand() {
    ReleaseHeld();
}

// The reset matters when there is no connection to give the statement to; otherwise the move has
// already emptied `_held`.
void SQLiteCommand::ReleaseHeld() {
    if (_held && _connection)
        _connection->Release(_heldSql, std::move(_held));
    _held.reset();
    _heldSql.clear();
}

SQLiteConnection& SQLiteCommand::Connection() const {
    if (!_connection || !_connection->IsOpen())
        throw InvalidOperationException("The database connection is closed.");
    return *_connection;
}

std::int64_t SQLiteCommand::ExecuteNonQuery(const std::string& sql,
                                            const std::vector<SqlValue>& parameters,
                                            const std::vector<bool>* numericColumns) {
    SQLiteConnection& connection = Connection();
    if (_held && sql == _heldSql) {
        // The values live until the statement is reset, so SQLite reads them in place.
        _held->Bind(parameters, false, numericColumns);
        std::int64_t changed;
        try {
            changed = StepThrough(connection, *_held);
        } catch (...) {
            // Resetting before the rethrow keeps the held statement usable for the next run of the
            // same text.
            _held->Reset();
            throw;
        }
        // Every run binds all values again, so only the cursor needs resetting.
        _held->Rewind();
        return changed;
    }
    std::size_t consumed = 0;
    std::unique_ptr<SQLiteStatement> first = connection.Acquire(sql, consumed);
    std::string_view rest = std::string_view(sql).substr(consumed);
    if (IsBlankTail(rest)) {
        if (!first)
            return 0;
        ReleaseHeld();
        _held = std::move(first);
        _heldSql = sql;
        // The text now equals `_heldSql`, so this call takes the branch at the top and goes no
        // deeper.
        return ExecuteNonQuery(sql, parameters, numericColumns);
    }
    // Checked before the first step, so a refused call has changed nothing.
    if (!parameters.empty())
        throw ArgumentException("Parameters can only be bound to a single statement.",
                                "parameters");
    std::int64_t changed = 0;
    if (first)
        changed += StepThrough(connection, *first);
    // Not released to the cache: a cache hit reports the whole text as consumed, so a later run
    // would execute the first statement and skip the rest.
    first.reset();
    while (!IsBlankTail(rest)) {
        // Each statement is prepared only after the one before it has run, so it can use a table
        // created earlier in the text. For "BEGIN;DELETE FROM t;" the first takes 6 characters and
        // this loop the other 14.
        std::unique_ptr<SQLiteStatement> next =
            SQLiteStatement::Prepare(connection.Handle(), rest, false, consumed);
        rest = rest.substr(consumed);
        if (next)
            changed += StepThrough(connection, *next);
    }
    return changed;
}

SQLiteDataReader SQLiteCommand::ExecuteReader(const std::string& sql,
                                              const std::vector<SqlValue>& parameters) {
    SQLiteConnection& connection = Connection();
    std::size_t consumed = 0;
    std::unique_ptr<SQLiteStatement> statement = connection.Acquire(sql, consumed);
    if (!IsBlankTail(std::string_view(sql).substr(consumed))) {
        throw ArgumentException("A query must be a single statement.", "sql");
    }
    if (!statement)
        throw ArgumentException("The query holds no statement.", "sql");
    // The reader steps later, after the caller's values may be gone: SQLite copies them.
    try {
        statement->Bind(parameters, true);
    } catch (...) {
        connection.Release(sql, std::move(statement));
        throw;
    }
    return SQLiteDataReader(_connection, sql, std::move(statement), true);
}

SQLiteValue SQLiteCommand::ExecuteScalar(const std::string& sql,
                                         const std::vector<SqlValue>& parameters) {
    SQLiteDataReader reader = ExecuteReader(sql, parameters);
    if (!reader.Read() || reader.FieldCount() == 0)
        return {};
    return reader.GetValue(0);
}

std::vector<bool> SQLiteCommand::NumericAffinity(const std::string& table,
                                                 const std::vector<std::string>& columns) {
    std::vector<bool> numeric(columns.size(), false);
    SQLiteDataReader reader = ExecuteReader("SELECT name, type FROM pragma_table_info(?)", {table});
    while (reader.Read()) {
        std::string name = reader.GetString(0);
        bool isNumeric = IsNumericAffinity(reader.GetString(1));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // No break here: a column listed twice gets its flag in both places.
            if (EqualsIgnoreCase(columns[i], name))
                numeric[i] = isNumeric;
        }
    }
    return numeric;
}

void SQLiteCommand::Cancel() {
    if (!_connection || !_connection->IsOpen())
        return;
    // An interrupt with nothing running would stay pending and abort whatever
    // the connection does next without a statement, such as the checkpoint
    // that moves the WAL into the database file when the connection closes.
    sqlite3* db = _connection->Handle();
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db, statement)) {
        // Busy means stepped but neither finished nor reset, so a reader stopped between two rows
        // counts too. The interrupt acts on the whole connection, so the first busy statement
        // found is enough.
        if (sqlite3_stmt_busy(statement)) {
            sqlite3_interrupt(db);
            return;
        }
    }
}

void SQLiteCommand::Dispose() {
    // Must come before the connection is dropped, or the held statement could not go back to the
    // cache.
    ReleaseHeld();
    _connection.reset();
}

}  // namespace Vorn::Framework::SQLite
