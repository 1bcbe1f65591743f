/*
 * Runs SQL on one SQLite database through one connection, with helpers that build statements for
 * tables and for objects stored as rows. The helpers send values as bound parameters, in the order
 * of their ? marks, and have names and operators checked by SQLAccessObjectHelper before joining
 * them into the text. Plain calls share one command, reached through Command(), which raises an
 * exception when there is no open connection. RunTransaction gives its body a separate command
 * between begin and commit. The constructor opens the connection; a failure there is logged and
 * raised again at the first use.
 */
#include "database/SQLiteAccess.h"

#include "base/Exceptions.h"
#include "database/SQLAccessObjectHelper.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteException.h"
#include "engine/Debug.h"

namespace Vorn::Framework::SQLite {

namespace {

const char* const THREE_LENGTHS_MESSAGE =
    "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || "
    "operations.Length!=colValues.Length";

std::string Placeholders(std::size_t count) {
    std::string text;
    // Three characters per mark are enough: a count of 3 gives "?, ?, ?", 7 characters of the 9
    // reserved. A count of 0 gives an empty text.
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

// " WHERE c0 op0 ? <junction> c1 op1 ? ..." after checking every name and operator.
std::string WhereTerms(const char* junction, const std::vector<std::string>& colNames,
                       const std::vector<std::string>& operations) {
    // Without this, an empty list would leave a bare WHERE at the end of the statement.
    if (colNames.empty())
        throw ArgumentException("At least one term is needed.", "colNames");
    SQLAccessObjectHelper::CheckIdentifiers(colNames, "colNames");
    std::string text = " WHERE ";
    for (std::size_t i = 0; i < colNames.size(); ++i) {
        // The index is not bounds-checked, so callers must have compared the list lengths first.
        // With " AND ", columns id and level and operators = and > give " WHERE id = ? AND level >
        // ?".
        SQLAccessObjectHelper::CheckComparisonOperator(operations[i], "operations");
        if (i > 0)
            text += junction;
        text += colNames[i] + " " + operations[i] + " ?";
    }
    return text;
}

void CheckThreeLengths(const std::vector<std::string>& colNames,
                       const std::vector<std::string>& operations,
                       const std::vector<SqlValue>& colValues) {
    // Three empty lists pass here; WhereTerms is what refuses them.
    if (colNames.size() != colValues.size() || operations.size() != colNames.size() ||
        operations.size() != colValues.size()) {
        throw SQLiteException(THREE_LENGTHS_MESSAGE);
    }
}

// The INSERT text of an object's row, built again only when the object names
// another table, other fields or another number of values than the one before.
// Given a command, it also learns which columns have numeric affinity, so that
// integer values skip SQLite's parsing of their text (the stored values are the
// same); worth its one schema query only for a run of many rows.
class InsertSqlBuilder {
public:
    // Without a command no schema is read and NumericColumns() stays null. The command is not
    // owned and must outlive the builder.
    explicit InsertSqlBuilder(SQLiteCommand* affinityLookup = nullptr) : _lookup(affinityLookup) {}

    // The returned reference is to _sql: it lasts until a later call builds another text, and no
    // longer than the builder.
    const std::string& For(const ISQLAccessObject& obj, std::size_t valueCount) {
        std::string table = obj.SqlTableName();
        std::vector<std::string> fields = obj.SqlAccessFields();
        // The value count belongs to the comparison because it sets the number of ? marks. The
        // object is still asked for its table and fields each time; what a match saves is the
        // checks, the joining and the schema query.
        if (!_sql.empty() && table == _table && fields == _fields && valueCount == _valueCount)
            return _sql;
        SQLAccessObjectHelper::CheckIdentifier(table, "SqlTableName");
        SQLAccessObjectHelper::CheckIdentifiers(fields, "SqlAccessFields");
        std::string sql = "INSERT INTO " + table + " (";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                sql += ", ";
            sql += fields[i];
        }
        sql += ") VALUES (" + Placeholders(valueCount) + ")";
        // Cleared first, so that flags of the former table are not applied to the new one. When
        // values and fields differ in number they cannot be paired, so the affinities stay unknown
        // and SQLite refuses the INSERT itself.
        _numeric.clear();
        if (_lookup != nullptr && valueCount == fields.size())
            _numeric = _lookup->NumericAffinity(table, fields);
        // Stored after the checks and the lookup, which may throw, so the text and the table,
        // fields and count it was built for change together.
        _sql = std::move(sql);
        _table = std::move(table);
        _fields = std::move(fields);
        _valueCount = valueCount;
        return _sql;
    }

    // For the text For() returned last; null when not known.
    const std::vector<bool>* NumericColumns() const {
        return _numeric.empty() ? nullptr : &_numeric;
    }

private:
    SQLiteCommand* _lookup;
    std::vector<bool> _numeric;
    std::string _sql;
    std::string _table;
    std::vector<std::string> _fields;
    std::size_t _valueCount = 0;
};

}  // namespace

SQLiteAccess::SQLiteAccess(const std::string& dbPath) {
    try {
        dbConnection = SQLiteConnection::Open(dbPath);
        dbCommand.emplace(dbConnection);
    } catch (const std::exception& e) {
        // The exception ends here, so the object exists even without a database; Command() puts
        // this text into the exception it raises later.
        _openError = e.what();
        Engine::Debug::Log(e.what());
    }
}

SQLiteAccess::~SQLiteAccess() {
    CloseConnection();
}

bool SQLiteAccess::IsOpen() const {
    return dbConnection && dbConnection->IsOpen();
}

void SQLiteAccess::SetBusyTimeout(std::chrono::milliseconds timeout) {
    // Called for its check alone: dbConnection may be null after a failed open or a close.
    Command();
    dbConnection->SetBusyTimeout(timeout);
}

SQLiteCommand& SQLiteAccess::Command() {
    // Both are tested, because the connection can be open without a command if making the command
    // failed in the constructor. An empty _openError means the constructor succeeded, so only a
    // close can explain the missing connection.
    if (!dbCommand || !IsOpen()) {
        throw InvalidOperationException(
            "No connection to the database: " +
            (_openError.empty() ? "the connection was closed." : _openError));
    }
    return *dbCommand;
}

SQLiteDataReader SQLiteAccess::ExecuteQuery(const std::string& sql,
                                            const std::vector<SqlValue>& parameters) {
    return Command().ExecuteReader(sql, parameters);
}

std::int64_t SQLiteAccess::ExecuteNonQuery(const std::string& sql,
                                           const std::vector<SqlValue>& parameters) {
    return Command().ExecuteNonQuery(sql, parameters);
}

SQLiteValue SQLiteAccess::ExecuteScalar(const std::string& sql,
                                        const std::vector<SqlValue>& parameters) {
    return Command().ExecuteScalar(sql, parameters);
}

std::int64_t SQLiteAccess::RunTransaction(const std::function<std::int64_t(SQLiteCommand&)>& body) {
    // Only the check is wanted; the shared command is left alone and the body works on the one
    // made next.
    Command();
    SQLiteCommand command(dbConnection);
    // IMMEDIATE takes the write lock up front: a database locked by another
    // connection fails here, after the busy time-out, before anything is written.
    command.ExecuteNonQuery("BEGIN IMMEDIATE;");
    // BEGIN stays outside the try: if it fails because a transaction is already open, that outer
    // transaction must not be rolled back here. COMMIT is inside, since a failed commit can leave
    // the transaction open. The body must not commit by itself, or this COMMIT finds no
    // transaction and fails.
    try {
        std::int64_t changed = body(command);
        command.ExecuteNonQuery("COMMIT;");
        return changed;
    } catch (...) {
        // SQLite ends some transactions by itself on a failure (a full disk, say);
        // only one still open needs the rollback.
        if (dbConnection->IsOpen() && dbConnection->InTransaction()) {
            try {
                command.ExecuteNonQuery("ROLLBACK;");
            } catch (const SQLiteException&) {
                // The original failure is the one the caller needs to see.
            }
        }
        throw;
    }
}

std::int64_t SQLiteAccess::ExecuteNonQueryTransaction(const std::vector<SqlStatement>& sqlList) {
    return RunTransaction([&](SQLiteCommand& command) {
        // The first statement that fails ends the run, and the ones before it are rolled back with
        // it. An empty list gives 0.
        std::int64_t changed = 0;
        for (const SqlStatement& statement : sqlList) {
            changed += command.ExecuteNonQuery(statement.sql, statement.parameters);
        }
        return changed;
    });
}

void SQLiteAccess::BeginTransaction() {
    // A plain begin takes no lock until the first read or write, unlike the IMMEDIATE in
    // RunTransaction. SQLite does not nest transactions, so until EndTransaction is called,
    // InsertObjects and ExecuteNonQueryTransaction fail at their own BEGIN.
    ExecuteNonQuery("begin;");
}

void SQLiteAccess::EndTransaction() {
    ExecuteNonQuery("commit;");
}

void SQLiteAccess::CloseConnection() {
    // The command was made on the connection, so it goes first. Both members are tested and then
    // reset, so the call does nothing after a failed open or when the destructor repeats an
    // explicit close.
    if (dbCommand) {
        dbCommand->Cancel();
        dbCommand->Dispose();
        dbCommand.reset();
    }
    if (dbConnection) {
        dbConnection->Close();
        dbConnection.reset();
    }
    // SQLite keeps no connection pool; closing the connection is all there is.
}

SQLiteDataReader SQLiteAccess::ReadFullTable(const std::string& table) {
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    return ExecuteQuery("SELECT * FROM " + table);
}

std::int64_t SQLiteAccess::CreateTable(const std::string& table,
                                       const std::vector<std::string>& colNames,
                                       const std::vector<std::string>& colTypes) {
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    if (colNames.size() != colTypes.size())
        throw ArgumentException("colNames.Length!=colTypes.Length", "colTypes");
    SQLAccessObjectHelper::CheckIdentifiers(colNames, "colNames");
    // Columns id INTEGER PRIMARY KEY and name TEXT give "CREATE TABLE item( id INTEGER PRIMARY
    // KEY, name TEXT  ) ". Unlike CreateTableSqlString, no key clause is added, so a key has to
    // come with its column's type.
    std::string sql = "CREATE TABLE " + table + "( ";
    for (std::size_t i = 0; i < colNames.size(); ++i) {
        SQLAccessObjectHelper::CheckColumnType(colTypes[i], "colTypes");
        if (i > 0)
            sql += ", ";
        sql += colNames[i] + " " + colTypes[i];
    }
    sql += "  ) ";
    return ExecuteNonQuery(sql);
}

std::int64_t SQLiteAccess::InsertValues(const std::string& table,
                                        const std::vector<SqlValue>& values) {
    // ReadFullTable also checks the name, which is why it can be joined into the INSERT below. Its
    // reader is a temporary that is destroyed at the end of this statement, before the insert
    // runs. The values are matched to columns by position, in table order.
    int fieldCount = ReadFullTable(table).FieldCount();
    if (values.size() != static_cast<std::size_t>(fieldCount))
        throw SQLiteException("values.Length!=fieldCount");
    return ExecuteNonQuery("INSERT INTO " + table + " VALUES (" + Placeholders(values.size()) + ")",
                           values);
}

std::int64_t SQLiteAccess::UpdateValues(const std::string& table,
                                        const std::vector<std::string>& colNames,
                                        const std::vector<SqlValue>& colValues,
                                        const std::string& key, const std::string& operation,
                                        const SqlValue& value) {
    if (colNames.size() != colValues.size())
        throw SQLiteException("colNames.Length!=colValues.Length");
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    SQLAccessObjectHelper::CheckIdentifiers(colNames, "colNames");
    SQLAccessObjectHelper::CheckIdentifier(key, "key");
    SQLAccessObjectHelper::CheckComparisonOperator(operation, "operation");
    if (colNames.empty())
        throw ArgumentException("At least one column is needed.", "colNames");
    std::string sql = "UPDATE " + table + " SET ";
    for (std::size_t i = 0; i < colNames.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += colNames[i] + " = ?";
    }
    sql += " WHERE " + key + " " + operation + " ?";
    // Parameters follow the ? marks: the SET values first, the key's value last. Two columns a and
    // b with key id and "=" give "SET a = ?, b = ? WHERE id = ?" and three parameters. In SQL, "="
    // with NULL matches no row; IS does.
    std::vector<SqlValue> parameters = colValues;
    parameters.push_back(value);
    return ExecuteNonQuery(sql, parameters);
}

std::int64_t SQLiteAccess::DeleteValues(const char* junction, const std::string& table,
                                        const std::vector<std::string>& colNames,
                                        const std::vector<std::string>& operations,
                                        const std::vector<SqlValue>& colValues) {
    // The lengths come first because WhereTerms indexes the operators by column. It also refuses
    // an empty list, so no DELETE without a condition is run. The junction goes into the text
    // unchecked and has to be a fixed literal with its own spaces, such as " AND ".
    CheckThreeLengths(colNames, operations, colValues);
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    return ExecuteNonQuery("DELETE FROM " + table + WhereTerms(junction, colNames, operations),
                           colValues);
}

std::int64_t SQLiteAccess::DeleteValuesAND(const std::string& table,
                                           const std::vector<std::string>& colNames,
                                           const std::vector<std::string>& operations,
                                           const std::vector<SqlValue>& colValues) {
    return DeleteValues(" AND ", table, colNames, operations, colValues);
}

std::int64_t SQLiteAccess::DeleteValuesOR(const std::string& table,
                                          const std::vector<std::string>& colNames,
                                          const std::vector<std::string>& operations,
                                          const std::vector<SqlValue>& colValues) {
    return DeleteValues(" OR ", table, colNames, operations, colValues);
}

SQLiteDataReader SQLiteAccess::ReadTable(const std::string& table,
                                         const std::vector<std::string>& items,
                                         const std::vector<std::string>& colNames,
                                         const std::vector<std::string>& operations,
                                         const std::vector<SqlValue>& colValues) {
    CheckThreeLengths(colNames, operations, colValues);
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    if (items.empty())
        throw ArgumentException("At least one column is needed.", "items");
    // Items are plain column names, so "*" and "count(*)" are refused; ReadFullTable is the way to
    // read every column.
    SQLAccessObjectHelper::CheckIdentifiers(items, "items");
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += items[i];
    }
    sql += " FROM " + table + WhereTerms(" AND ", colNames, operations);
    return ExecuteQuery(sql, colValues);
}

bool SQLiteAccess::IsContainsTable(const std::string& table) {
    // The name is compared as a bound value here, so it needs no identifier check. The comparison
    // is exact in letter case, and a view of that name does not count.
    SQLiteValue count = ExecuteScalar(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    return count.kind == SQLiteValue::Kind::Integer && count.integer != 0;
}

std::int64_t SQLiteAccess::GetMaxRowId(const std::string& table) {
    SQLAccessObjectHelper::CheckIdentifier(table, "table");
    SQLiteValue max = ExecuteScalar("SELECT max(rowid) FROM " + table);
    // max() over an empty table is NULL, not an integer, and gives 0.
    return max.kind == SQLiteValue::Kind::Integer ? max.integer : 0;
}

std::int64_t SQLiteAccess::InsertObject(const ISQLAccessObject& obj) {
    std::vector<SqlValue> values = obj.SqlAccessValues();
    // The builder is a temporary, but it lives until the whole expression ends, so the text it
    // returns lasts through the call. One row does not repay a schema query, so no command is
    // given to it.
    return ExecuteNonQuery(InsertSqlBuilder().For(obj, values.size()), values);
}

std::int64_t SQLiteAccess::InsertObjects(const std::vector<const ISQLAccessObject*>& objList) {
    // The whole list is tested before the transaction starts, so a null entry is reported with
    // nothing written and no lock taken.
    for (const ISQLAccessObject* obj : objList) {
        if (obj == nullptr)
            throw ArgumentNullException("objList");
    }
    return RunTransaction([&](SQLiteCommand& command) {
        InsertSqlBuilder insert(&command);
        std::int64_t changed = 0;
        for (const ISQLAccessObject* obj : objList) {
            std::vector<SqlValue> values = obj->SqlAccessValues();
            // For() must come before NumericColumns(), whose flags belong to the text built last.
            // Objects of different tables may be mixed; sorted by table they cause fewer rebuilds.
            const std::string& sql = insert.For(*obj, values.size());
            changed += command.ExecuteNonQuery(sql, values, insert.NumericColumns());
        }
        return changed;
    });
}

std::int64_t SQLiteAccess::UpdateObject(const ISQLAccessObject& obj) {
    std::vector<std::string> fields = obj.SqlAccessFields();
    std::vector<SqlValue> values = obj.SqlAccessValues();
    if (fields.size() != values.size())
        throw SQLiteException("colNames.Length!=colValues.Length");
    std::string table = obj.SqlTableName();
    std::string key = obj.SqlKey();
    SQLAccessObjectHelper::CheckIdentifier(table, "SqlTableName");
    SQLAccessObjectHelper::CheckIdentifiers(fields, "SqlAccessFields");
    SQLAccessObjectHelper::CheckIdentifier(key, "SqlKey");
    std::string sql = "UPDATE " + table + " SET ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += fields[i] + " = ?";
    }
    sql += " WHERE " + key + " == ?";
    // Added last to match the ? after WHERE. The row is found by the key the object holds now, so
    // an object whose key was changed since it was stored no longer reaches its old row.
    values.push_back(obj.SqlKeyValue());
    return ExecuteNonQuery(sql, values);
}

std::int64_t SQLiteAccess::DeleteObject(const ISQLAccessObject& obj) {
    std::string table = obj.SqlTableName();
    std::string key = obj.SqlKey();
    SQLAccessObjectHelper::CheckIdentifier(table, "SqlTableName");
    SQLAccessObjectHelper::CheckIdentifier(key, "SqlKey");
    return ExecuteNonQuery("DELETE FROM " + table + " WHERE " + key + " == ?", {obj.SqlKeyValue()});
}

void SQLiteAccess::ReadTableObj(ISQLAccessObject& obj) {
    std::string table = obj.SqlTableName();
    std::string key = obj.SqlKey();
    SQLAccessObjectHelper::CheckIdentifier(table, "SqlTableName");
    SQLAccessObjectHelper::CheckIdentifier(key, "SqlKey");
    // SELECT * returns the columns in table order, which UpdateBySqlReader depends on because it
    // reads them by index.
    SQLiteDataReader reader =
        ExecuteQuery("SELECT * FROM " + table + " WHERE " + key + " == ?", {obj.SqlKeyValue()});
    reader.Read();
    obj.UpdateBySqlReader(reader);
    reader.Close();
}

std::vector<std::string> SQLiteAccess::ReadAllKeys(const ISQLAccessObject& obj) {
    std::string table = obj.SqlTableName();
    std::string key = obj.SqlKey();
    SQLAccessObjectHelper::CheckIdentifier(table, "SqlTableName");
    SQLAccessObjectHelper::CheckIdentifier(key, "SqlKey");
    // The object only supplies the table and key names; its own values are not used. Without an
    // ORDER BY, SQLite promises no order for the keys.
    SQLiteDataReader reader = ExecuteQuery("SELECT " + key + " FROM " + table);
    std::vector<std::string> keys;
    while (reader.Read())
        keys.push_back(reader.GetValue(0).ToString());
    return keys;
}

}  // namespace Vorn::Framework::SQLite
