#pragma once

#include <string>

#include "base/Exceptions.h"

namespace Vorn::Framework::SQLite {

// The database's own failure: an SQLite result code with SQLite's message, or one
// of the access layer's argument checks (result code 1, the generic error).
// Any thread.
class SQLiteException : public SystemException {
public:
    explicit SQLiteException(const std::string& message, int resultCode = 1);

    // The extended result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int ResultCode() const { return _resultCode; }
    // The primary result code (the extended code's low byte).
    int PrimaryResultCode() const { return _resultCode & 0xff; }

private:
    int _resultCode;
};

}  // namespace Vorn::Framework::SQLite
