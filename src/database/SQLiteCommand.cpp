#include "database/SQLiteCommand.h"

#include <sqlite3.h>

#include <string_view>

#include "base/Exceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteException.h"
#include "database/SQLiteStatement.h"

namespace Vorn::Framework::SQLite {

namespace {

bool IsBlankTail(std::string_view tail) {
    for (char c : tail) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
    }
    return true;
}

// Hands a statement back to the cache (or finalizes it) on every way out.
class StatementLease {
public:
    StatementLease(SQLiteConnection& connection, const std::string& sql,
                   std::unique_ptr<SQLiteStatement> statement, bool cacheable)
        : _connection(connection), _sql(sql), _statement(std::move(statement)), _cacheable(cacheable) {}
    ~StatementLease() {
        if (_cacheable && _statement) _connection.Release(_sql, std::move(_statement));
    }
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

    SQLiteStatement& operator*() const { return *_statement; }
    SQLiteStatement* operator->() const { return _statement.get(); }

private:
    SQLiteConnection& _connection;
    const std::string& _sql;
    std::unique_ptr<SQLiteStatement> _statement;
    bool _cacheable;
};

std::int64_t StepThrough(SQLiteConnection& connection, SQLiteStatement& statement) {
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so only a
    // statement that moved the total changed rows of its own.
    std::int64_t before = connection.TotalChanges();
    while (statement.Step()) {
    }
    return connection.TotalChanges() != before ? connection.Changes() : 0;
}

}  // namespace

SQLiteCommand::SQLiteCommand(std::shared_ptr<SQLiteConnection> connection)
    : _connection(std::move(connection)) {}

SQLiteConnection& SQLiteCommand::Connection() const {
    if (!_connection || !_connection->IsOpen())
        throw InvalidOperationException("The database connection is closed.");
    return *_connection;
}

std::int64_t SQLiteCommand::ExecuteNonQuery(const std::string& sql,
                                            const std::vector<SqlValue>& parameters) {
    SQLiteConnection& connection = Connection();
    std::size_t consumed = 0;
    std::unique_ptr<SQLiteStatement> first = connection.Acquire(sql, consumed);
    std::string_view rest = std::string_view(sql).substr(consumed);
    if (IsBlankTail(rest)) {
        if (!first) return 0;
        StatementLease statement(connection, sql, std::move(first), true);
        // The values live until the statement is reset, so SQLite reads them in place.
        statement->Bind(parameters, false);
        return StepThrough(connection, *statement);
    }
    if (!parameters.empty())
        throw ArgumentException("Parameters can only be bound to a single statement.", "parameters");
    std::int64_t changed = 0;
    if (first) changed += StepThrough(connection, *first);
    first.reset();
    while (!IsBlankTail(rest)) {
        std::unique_ptr<SQLiteStatement> next =
            SQLiteStatement::Prepare(connection.Handle(), rest, false, consumed);
        rest = rest.substr(consumed);
        if (next) changed += StepThrough(connection, *next);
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
    if (!statement) throw ArgumentException("The query holds no statement.", "sql");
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
    if (!reader.Read() || reader.FieldCount() == 0) return {};
    return reader.GetValue(0);
}

void SQLiteCommand::Cancel() {
    if (_connection && _connection->IsOpen()) sqlite3_interrupt(_connection->Handle());
}

void SQLiteCommand::Dispose() { _connection.reset(); }

}  // namespace Vorn::Framework::SQLite
