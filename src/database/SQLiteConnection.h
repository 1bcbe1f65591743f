#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "database/SQLiteStatement.h"

struct sqlite3;

namespace Vorn::Framework::SQLite {

// One open SQLite database (RAII over sqlite3*) with a cache of prepared
// statements keyed by their SQL text, so the same statement run again is not
// parsed again. Shared by SQLiteAccess, its commands and the readers they hand
// out; a reader that outlives Close() reads as closed.
// One thread at a time (the one that owns the SQLiteAccess).
class SQLiteConnection {
public:
    // How long a statement waits for another connection's lock before it fails
    // with "database is locked".
    static constexpr std::chrono::milliseconds DEFAULT_BUSY_TIMEOUT{2000};
    // Distinct statement texts kept prepared; the least recently used goes first.
    static constexpr std::size_t STATEMENT_CACHE_SIZE = 64;

    // Opens (creating when missing) the file at `path` in WAL journal mode with the
    // default busy time-out. A file that is not a database or is corrupt in its
    // header fails here. Throws SQLiteException.
    static std::shared_ptr<SQLiteConnection> Open(const std::string& path);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    bool IsOpen() const { return _db != nullptr; }
    // Null once closed.
    sqlite3* Handle() const { return _db; }
    const std::string& Path() const { return _path; }
    // Finalizes the cached statements and closes; statements still held by readers
    // keep the handle alive until they are finalized.
    void Close();

    void SetBusyTimeout(std::chrono::milliseconds timeout);

    // A prepared, unbound statement for `sql`, from the cache or newly prepared. A
    // text holding more than one statement yields only its first; `consumed` tells
    // the caller how much of `sql` it took. Null for a text with no statement.
    std::unique_ptr<SQLiteStatement> Acquire(const std::string& sql, std::size_t& consumed);
    // Returns a statement taken with Acquire for a whole single-statement text.
    void Release(const std::string& sql, std::unique_ptr<SQLiteStatement> statement);

    // The rows changed by every INSERT, UPDATE and DELETE run so far.
    std::int64_t TotalChanges() const;
    std::int64_t Changes() const;
    // True between a BEGIN and its COMMIT or ROLLBACK.
    bool InTransaction() const;

private:
    SQLiteConnection(sqlite3* db, std::string path) : _db(db), _path(std::move(path)) {}

    struct CachedStatement {
        std::unique_ptr<SQLiteStatement> statement;
        std::uint64_t lastUse = 0;
    };

    sqlite3* _db;
    std::string _path;
    std::unordered_map<std::string, CachedStatement> _cache;
    std::uint64_t _useClock = 0;
};

}  // namespace Vorn::Framework::SQLite
