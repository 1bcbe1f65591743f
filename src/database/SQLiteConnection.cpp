#include "database/SQLiteConnection.h"

#include <sqlite3.h>

#include "database/SQLiteException.h"

namespace Vorn::Framework::SQLite {

namespace {

// Runs a pragma and steps it through; its result row, if any, is not needed.
int RunPragma(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        do {
            rc = sqlite3_step(statement);
        } while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

}  // namespace

std::shared_ptr<SQLiteConnection> SQLiteConnection::Open(const std::string& path) {
    sqlite3* db = nullptr;
    // One thread at a time uses a connection, so SQLite need not lock it on every call.
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SQLiteException(message, rc);
    }
    std::shared_ptr<SQLiteConnection> connection(new SQLiteConnection(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(DEFAULT_BUSY_TIMEOUT.count()));

    // The first pragma reads the file's header, so a file that is not a database
    // fails here rather than on the caller's first statement. WAL lets the game
    // read while a write is in progress and survives a killed process; a file
    // that cannot switch (read-only, or locked by another connection right now)
    // keeps the journal it has.
    rc = RunPragma(db, "PRAGMA journal_mode=WAL;");
    int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_IOERR) {
        ThrowSQLiteError(db, rc);
    }
    // In WAL mode NORMAL still keeps every committed transaction across a crashed
    // process; only a power cut can lose the newest ones.
    RunPragma(db, "PRAGMA synchronous=NORMAL;");
    return connection;
}

SQLiteConnection::~SQLiteConnection() {
    Close();
}

void SQLiteConnection::Close() {
    _cache.clear();
    if (_db != nullptr) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void SQLiteConnection::SetBusyTimeout(std::chrono::milliseconds timeout) {
    if (_db != nullptr)
        sqlite3_busy_timeout(_db, static_cast<int>(timeout.count()));
}

std::unique_ptr<SQLiteStatement> SQLiteConnection::Acquire(const std::string& sql,
                                                           std::size_t& consumed) {
    auto cached = _cache.find(sql);
    if (cached != _cache.end() && cached->second.statement) {
        consumed = sql.size();
        return std::move(cached->second.statement);
    }
    if (_db == nullptr)
        throw SQLiteException("the connection is closed", SQLITE_MISUSE);
    return SQLiteStatement::Prepare(_db, sql, true, consumed);
}

void SQLiteConnection::Release(const std::string& sql, std::unique_ptr<SQLiteStatement> statement) {
    if (!statement || _db == nullptr || statement->Connection() != _db)
        return;
    statement->Reset();
    auto cached = _cache.find(sql);
    if (cached != _cache.end()) {
        // A second statement for the same text (two readers over it at once) is
        // not worth keeping.
        if (!cached->second.statement) {
            cached->second.statement = std::move(statement);
            cached->second.lastUse = ++_useClock;
        }
        return;
    }
    if (_cache.size() >= STATEMENT_CACHE_SIZE) {
        auto oldest = _cache.begin();
        for (auto it = _cache.begin(); it != _cache.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        _cache.erase(oldest);
    }
    _cache.emplace(sql, CachedStatement{std::move(statement), ++_useClock});
}

std::int64_t SQLiteConnection::TotalChanges() const {
    return _db != nullptr ? sqlite3_total_changes64(_db) : 0;
}

std::int64_t SQLiteConnection::Changes() const {
    return _db != nullptr ? sqlite3_changes64(_db) : 0;
}

bool SQLiteConnection::InTransaction() const {
    return _db != nullptr && sqlite3_get_autocommit(_db) == 0;
}

}  // namespace Vorn::Framework::SQLite
