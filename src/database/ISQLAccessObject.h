#pragma once

#include <string>
#include <vector>

#include "database/SQLiteValue.h"

namespace Vorn::Framework::SQLite {

class SQLiteDataReader;

// An object stored as one row of an SQLite table: it names its table, columns and
// key, gives its values as text, and reads itself back from a row. By convention
// an implementing class also offers a static SqlCreateTableString() built with
// SQLAccessObjectHelper::CreateTableSqlString and a SqlAccessFieldsType().
// Whichever thread owns the object.
class ISQLAccessObject {
public:
    virtual ~ISQLAccessObject() = default;

    virtual std::string SqlTableName() const = 0;
    // Column names, in table order.
    virtual std::vector<std::string> SqlAccessFields() const = 0;
    // This object's column values as text, in the same order; absent is NULL.
    virtual std::vector<SqlValue> SqlAccessValues() const = 0;
    // The primary-key column.
    virtual std::string SqlKey() const = 0;
    virtual std::string SqlKeyValue() const = 0;
    // Sets the object's fields from the row the reader stands on, columns by index.
    virtual void UpdateBySqlReader(SQLiteDataReader& reader) = 0;
};

}  // namespace Vorn::Framework::SQLite
