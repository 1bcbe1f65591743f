#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/SQLiteDataReader.h"
#include "database/SQLiteValue.h"

namespace Vorn::Framework::SQLite {

class SQLiteConnection;

// The statement object: runs SQL text, with its values bound as parameters, on
// one connection. Single-statement texts go through the connection's statement
// cache, so running the same text again only rebinds.
// The thread that owns the connection only.
class SQLiteCommand {
public:
    explicit SQLiteCommand(std::shared_ptr<SQLiteConnection> connection);

    // Runs every statement of `sql` (parameters only for a single statement) and
    // returns the rows that INSERT, UPDATE and DELETE statements changed.
    std::int64_t ExecuteNonQuery(const std::string& sql, const std::vector<SqlValue>& parameters = {});
    // A reader over the rows of the single statement `sql`.
    SQLiteDataReader ExecuteReader(const std::string& sql, const std::vector<SqlValue>& parameters = {});
    // The first column of the first row; NULL when there is no row.
    SQLiteValue ExecuteScalar(const std::string& sql, const std::vector<SqlValue>& parameters = {});

    // Interrupts a statement of this connection that is running right now (from a
    // callback inside it); nothing otherwise.
    void Cancel();
    // Drops the connection; later calls throw InvalidOperationException.
    void Dispose();

private:
    SQLiteConnection& Connection() const;

    std::shared_ptr<SQLiteConnection> _connection;
};

}  // namespace Vorn::Framework::SQLite
