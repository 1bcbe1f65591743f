#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Vorn::Framework::SQLite {

// A value handed to SQLite as a bound text parameter; absent is SQL NULL. Column
// affinity turns the text into a number where the column asks for one.
using SqlValue = std::optional<std::string>;

// One value read from a result row, in the storage class SQLite kept it in.
// Any thread.
struct SQLiteValue {
    enum class Kind { Null, Integer, Real, Text, Blob };

    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // the text or the blob

    bool IsNull() const { return kind == Kind::Null; }
    // The value in its text form as SQLite renders it; empty for NULL.
    std::string ToString() const;
};

}  // namespace Vorn::Framework::SQLite
