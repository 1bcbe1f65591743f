#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/SQLiteStatement.h"

#include "database/SQLiteDataReader.h"
#include "database/SQLiteValue.h"

namespace Vorn::Framework::SQLite {

class SQLiteConnection;

// The statement object: runs SQL text, with its values bound as parameters, on
// one connection. Single-statement texts go through the connection's statement
// cache, so running the same text again only rebinds; the statement run last stays
// with the command, so a run of the same statement skips even the cache lookup.
// The thread that owns the connection only.
class SQLiteCommand {
public:
    explicit SQLiteCommand(std::shared_ptr<SQLiteConnection> connection);
    ~SQLiteCommand();
    SQLiteCommand(SQLiteCommand&&) noexcept = default;
    SQLiteCommand& operator=(SQLiteCommand&&) = delete;
    SQLiteCommand(const SQLiteCommand&) = delete;
    SQLiteCommand& operator=(const SQLiteCommand&) = delete;

    // Runs every statement of `sql` (parameters only for a single statement) and
    // returns the rows that INSERT, UPDATE and DELETE statements changed.
    // `numericColumns` marks the parameters bound for columns of numeric affinity
    // (see SQLiteStatement::Bind); what is stored is the same either way.
    std::int64_t ExecuteNonQuery(const std::string& sql,
                                 const std::vector<SqlValue>& parameters = {},
                                 const std::vector<bool>* numericColumns = nullptr);
    // For each of `columns` of `table`: whether its declared type gives it INTEGER,
    // NUMERIC or REAL affinity. A column the table does not have counts as not.
    std::vector<bool> NumericAffinity(const std::string& table,
                                      const std::vector<std::string>& columns);
    // A reader over the rows of the single statement `sql`.
    SQLiteDataReader ExecuteReader(const std::string& sql,
                                   const std::vector<SqlValue>& parameters = {});
    // The first column of the first row; NULL when there is no row.
    SQLiteValue ExecuteScalar(const std::string& sql, const std::vector<SqlValue>& parameters = {});

    // Interrupts a statement of this connection that is running right now (from a
    // callback inside it); nothing otherwise.
    void Cancel();
    // Drops the connection; later calls throw InvalidOperationException.
    void Dispose();

private:
    SQLiteConnection& Connection() const;
    void ReleaseHeld();

    std::shared_ptr<SQLiteConnection> _connection;
    std::string _heldSql;
    std::unique_ptr<SQLiteStatement> _held;  // reset, for _heldSql
};

}  // namespace Vorn::Framework::SQLite
