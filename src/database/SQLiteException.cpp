/*
 * Builds the exception that pairs a message with its SQLite result code.
 */
#include "database/SQLiteException.h"

namespace Vorn::Framework::SQLite {

SQLiteException::SQLiteException(const std::string& message, int resultCode)
    : SystemException(message), _resultCode(resultCode) {}

}  // namespace Vorn::Framework::SQLite
