#pragma once

#include <string>
#include <vector>

#include "database/ISQLAccessObject.h"
#include "database/SQLAccessObjectHelper.h"

namespace Vorn::Framework::SQLite {

// The table half of ISQLAccessObject for a record type that declares its
// table as constants: SQL_TableName, SQL_Key, and the arrays SQL_Fields and
// SQL_FieldTypes (names, in column order). The record adds its values, its
// key's value and reading a row. Whichever thread owns the record.
template <class Record>
class SqlTableRecord : public ISQLAccessObject {
public:
    static std::string SqlCreateTableString() {
        return SQLAccessObjectHelper::CreateTableSqlString(
            std::string(Record::SQL_TableName), std::string(Record::SQL_Key),
            Names(Record::SQL_Fields), Names(Record::SQL_FieldTypes));
    }
    std::vector<std::string> SqlAccessFieldsType() const { return Names(Record::SQL_FieldTypes); }
    std::string SqlTableName() const override { return std::string(Record::SQL_TableName); }
    std::vector<std::string> SqlAccessFields() const override { return Names(Record::SQL_Fields); }
    std::string SqlKey() const override { return std::string(Record::SQL_Key); }

private:
    template <class Array>
    static std::vector<std::string> Names(const Array& names) {
        return std::vector<std::string>(names.begin(), names.end());
    }
};

}  // namespace Vorn::Framework::SQLite
