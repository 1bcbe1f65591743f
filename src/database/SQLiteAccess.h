#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/ISQLAccessObject.h"
#include "database/SQLiteCommand.h"
#include "database/SQLiteDataReader.h"
#include "database/SQLiteValue.h"

namespace Vorn::Framework::SQLite {

class SQLiteConnection;

// One statement of a transaction: SQL text and the values bound to its parameters.
// Any thread.
struct SqlStatement {
    SqlStatement(std::string text) : sql(std::move(text)) {}
    SqlStatement(const char* text) : sql(text) {}
    SqlStatement(std::string text, std::vector<SqlValue> values)
        : sql(std::move(text)), parameters(std::move(values)) {}

    std::string sql;
    std::vector<SqlValue> parameters;
};

// A thin wrapper over one SQLite database file: raw statements, table helpers and
// helpers for objects stored as rows (ISQLAccessObject). Names that go into SQL
// text are checked as plain identifiers; values are always bound parameters.
// Everything runs on the calling thread and nothing is locked: one thread at a time.
class SQLiteAccess {
public:
    // Opens the file at dbPath, creating it when missing (see docs/database.md for
    // the journal and lock settings). A failure is logged and leaves the object
    // without a connection; every later operation then throws
    // InvalidOperationException.
    explicit SQLiteAccess(const std::string& dbPath);
    ~SQLiteAccess();
    SQLiteAccess(const SQLiteAccess&) = delete;
    SQLiteAccess& operator=(const SQLiteAccess&) = delete;

    bool IsOpen() const;
    // Why the open failed (SQLite's message); empty when it did not.
    const std::string& OpenError() const { return _openError; }
    // How long a statement waits for another connection's lock (2 s by default).
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    SQLiteDataReader ExecuteQuery(const std::string& sql,
                                  const std::vector<SqlValue>& parameters = {});
    std::int64_t ExecuteNonQuery(const std::string& sql,
                                 const std::vector<SqlValue>& parameters = {});
    SQLiteValue ExecuteScalar(const std::string& sql, const std::vector<SqlValue>& parameters = {});
    // Runs every statement in one transaction: all of them are applied or none.
    std::int64_t ExecuteNonQueryTransaction(const std::vector<SqlStatement>& sqlList);
    void BeginTransaction();
    void EndTransaction();
    void CloseConnection();

    SQLiteDataReader ReadFullTable(const std::string& table);
    std::int64_t CreateTable(const std::string& table, const std::vector<std::string>& colNames,
                             const std::vector<std::string>& colTypes);
    std::int64_t InsertValues(const std::string& table, const std::vector<SqlValue>& values);
    std::int64_t UpdateValues(const std::string& table, const std::vector<std::string>& colNames,
                              const std::vector<SqlValue>& colValues, const std::string& key,
                              const std::string& operation, const SqlValue& value);
    std::int64_t DeleteValuesAND(const std::string& table, const std::vector<std::string>& colNames,
                                 const std::vector<std::string>& operations,
                                 const std::vector<SqlValue>& colValues);
    std::int64_t DeleteValuesOR(const std::string& table, const std::vector<std::string>& colNames,
                                const std::vector<std::string>& operations,
                                const std::vector<SqlValue>& colValues);
    SQLiteDataReader ReadTable(const std::string& table, const std::vector<std::string>& items,
                               const std::vector<std::string>& colNames,
                               const std::vector<std::string>& operations,
                               const std::vector<SqlValue>& colValues);
    bool IsContainsTable(const std::string& table);
    std::int64_t GetMaxRowId(const std::string& table);

    std::int64_t InsertObject(const ISQLAccessObject& obj);
    std::int64_t InsertObjects(const std::vector<const ISQLAccessObject*>& objList);
    template <std::derived_from<ISQLAccessObject> T>
    std::int64_t InsertObjects(const std::vector<T>& objList) {
        std::vector<const ISQLAccessObject*> pointers;
        pointers.reserve(objList.size());
        for (const T& obj : objList)
            pointers.push_back(&obj);
        return InsertObjects(pointers);
    }
    std::int64_t UpdateObject(const ISQLAccessObject& obj);
    std::int64_t DeleteObject(const ISQLAccessObject& obj);
    void ReadTableObj(ISQLAccessObject& obj);
    std::vector<std::string> ReadAllKeys(const ISQLAccessObject& obj);

private:
    SQLiteCommand& Command();
    // Begins a transaction on a fresh statement object, runs `body` on it and
    // commits; any failure rolls back what was begun here and propagates.
    std::int64_t RunTransaction(const std::function<std::int64_t(SQLiteCommand&)>& body);
    std::int64_t DeleteValues(const char* junction, const std::string& table,
                              const std::vector<std::string>& colNames,
                              const std::vector<std::string>& operations,
                              const std::vector<SqlValue>& colValues);

    std::shared_ptr<SQLiteConnection> dbConnection;
    std::optional<SQLiteCommand> dbCommand;
    std::string _openError;
};

}  // namespace Vorn::Framework::SQLite
