#include "database/SQLAccessObjectHelper.h"

#include <algorithm>
#include <cctype>

#include "base/Exceptions.h"

namespace Vorn::Framework::SQLite {

namespace {

bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string Quoted(std::string_view text) {
    // Enough of the name to recognise it; a long one is cut.
    constexpr std::size_t SHOWN = 64;
    std::string shown(text.substr(0, SHOWN));
    if (text.size() > SHOWN)
        shown += "...";
    return "'" + shown + "'";
}

}  // namespace

std::string SQLAccessObjectHelper::CreateTableSqlString(const std::string& tableName,
                                                        const std::string& key,
                                                        const std::vector<std::string>& colNames,
                                                        const std::vector<std::string>& colTypes) {
    CheckIdentifier(tableName, "tableName");
    CheckIdentifier(key, "key");
    if (colNames.empty())
        throw ArgumentException("A table needs at least one column.", "colNames");
    if (colNames.size() != colTypes.size())
        throw ArgumentException("colNames.Length!=colTypes.Length", "colTypes");
    CheckIdentifiers(colNames, "colNames");
    for (const std::string& type : colTypes)
        CheckColumnType(type, "colTypes");

    std::string sql = "CREATE TABLE " + tableName + "( " + colNames[0] + " " + colTypes[0];
    for (std::size_t i = 1; i < colNames.size(); ++i) {
        sql += ", " + colNames[i] + " " + colTypes[i];
    }
    sql += ", PRIMARY KEY (" + key + ")  ) ";
    return sql;
}

bool SQLAccessObjectHelper::IsPlainIdentifier(std::string_view name) {
    return !name.empty() && IsIdentifierStart(name[0]) &&
           std::all_of(name.begin() + 1, name.end(), IsIdentifierPart);
}

bool SQLAccessObjectHelper::IsColumnType(std::string_view type) {
    std::string_view words = type;
    std::size_t open = type.find('(');
    if (open != std::string_view::npos) {
        if (type.back() != ')')
            return false;
        words = type.substr(0, open);
        std::string_view size = type.substr(open + 1, type.size() - open - 2);
        std::size_t comma = size.find(',');
        if (comma == std::string_view::npos) {
            if (!IsDigits(size))
                return false;
        } else if (!IsDigits(size.substr(0, comma)) || !IsDigits(size.substr(comma + 1))) {
            return false;
        }
    }
    if (words.empty())
        return false;
    while (true) {
        std::size_t space = words.find(' ');
        if (!IsPlainIdentifier(words.substr(0, space)))
            return false;
        if (space == std::string_view::npos)
            return true;
        words = words.substr(space + 1);
    }
}

bool SQLAccessObjectHelper::IsComparisonOperator(std::string_view operation) {
    static constexpr std::string_view OPERATORS[] = {
        "=", "==", "!=", "<>", "<", "<=", ">", ">=", "IS", "IS NOT", "LIKE", "GLOB"};
    return std::any_of(std::begin(OPERATORS), std::end(OPERATORS),
                       [&](std::string_view known) { return EqualsIgnoreCase(known, operation); });
}

void SQLAccessObjectHelper::CheckIdentifier(std::string_view name, const char* paramName) {
    if (!IsPlainIdentifier(name))
        throw ArgumentException(Quoted(name) + " is not a plain SQL identifier.", paramName);
}

void SQLAccessObjectHelper::CheckIdentifiers(const std::vector<std::string>& names,
                                             const char* paramName) {
    for (const std::string& name : names)
        CheckIdentifier(name, paramName);
}

void SQLAccessObjectHelper::CheckColumnType(std::string_view type, const char* paramName) {
    if (!IsColumnType(type))
        throw ArgumentException(Quoted(type) + " is not an SQL column type.", paramName);
}

void SQLAccessObjectHelper::CheckComparisonOperator(std::string_view operation,
                                                    const char* paramName) {
    if (!IsComparisonOperator(operation))
        throw ArgumentException(Quoted(operation) + " is not an SQL comparison operator.",
                                paramName);
}

}  // namespace Vorn::Framework::SQLite
