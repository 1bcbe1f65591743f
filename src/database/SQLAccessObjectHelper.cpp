/*
 * Decides whether names, column types and operators may stand in SQL text, where SQLite takes no
 * bound parameters, and joins checked pieces into a CREATE TABLE statement. The Check methods ask
 * the matching Is method and turn a refusal into an ArgumentException that quotes the text. Names
 * and operators are compared directly; a column type goes through two stages, Tokenize cutting it
 * into tokens and ColumnDeclaration reading those by grammar, and both must succeed. Nothing is
 * kept between calls. The tokens are views into the caller's text, so that text has to outlive the
 * reading.
 */
#include "database/SQLAccessObjectHelper.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/Exceptions.h"

namespace Vorn::Framework::SQLite {

namespace {

// Fixed ASCII ranges, unlike std::isalpha, whose answer depends on the C locale; bytes of 0x80 and
// above, as in UTF-8 letters, are refused.
bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// An empty text passes, since all_of holds for no elements; this lets the empty blob literal X''
// through.
bool IsHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The sizes are compared first, because this form of std::equal would read past the end of a
// shorter b.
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
    // Every piece is checked before any text is joined, so the joining needs no quoting. The key
    // is one identifier, so it cannot name several columns; whether it is among colNames is left
    // to SQLite.
    CheckIdentifier(tableName, "tableName");
    CheckIdentifier(key, "key");
    // colNames[0] is read without a test below, so an empty list must stop here.
    if (colNames.empty())
        throw ArgumentException("A table needs at least one column.", "colNames");
    if (colNames.size() != colTypes.size())
        throw ArgumentException("colNames.Length!=colTypes.Length", "colTypes");
    CheckIdentifiers(colNames, "colNames");
    for (const std::string& type : colTypes)
        CheckColumnType(type, "colTypes");

    // Table "item" with key "id" and columns id INTEGER, name TEXT gives "CREATE TABLE item( id
    // INTEGER, name TEXT, PRIMARY KEY (id)  ) ". As the key clause is always added, a column type
    // must not bring its own PRIMARY KEY: SQLite refuses a table with two.
    std::string sql = "CREATE TABLE " + tableName + "( " + colNames[0] + " " + colTypes[0];
    for (std::size_t i = 1; i < colNames.size(); ++i) {
        sql += ", " + colNames[i] + " " + colTypes[i];
    }
    sql += ", PRIMARY KEY (" + key + ")  ) ";
    return sql;
}

bool SQLAccessObjectHelper::IsPlainIdentifier(std::string_view name) {
    // The emptiness test comes first because it guards both name[0] and begin() + 1. "_id2"
    // passes; "2id" and "my-col" do not.
    return !name.empty() && IsIdentifierStart(name[0]) &&
           std::all_of(name.begin() + 1, name.end(), IsIdentifierPart);
}

namespace {

// One word, number, string literal or punctuation mark of a column declaration.
struct Token {
    enum Kind { Word, Number, Text, Blob, Mark } kind;
    // Text and Blob tokens keep their quotes; a Mark is exactly one character, which AtMark relies
    // on.
    std::string_view text;
};

// Splits a declaration into tokens. Anything a column declaration has no use
// for, and everything that could end the statement or start a comment or a
// quoted name (';', '-' '-', '/' '*', '"', '`', '[', control characters), makes
// it fail; inside a closed string literal every printable character is text.
bool Tokenize(std::string_view text, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (IsIdentifierStart(static_cast<char>(c))) {
            std::size_t start = i;
            // An x starts a blob only when a quote follows at once; otherwise it begins a word
            // such as "xml". The test must precede the word loop, which would take the x alone and
            // leave the quote to open a string.
            if ((c == 'X' || c == 'x') && i + 1 < text.size() && text[i + 1] == '\'') {
                std::size_t close = text.find('\'', i + 2);
                if (close == std::string_view::npos)
                    return false;
                // For X'0A' at i = 0 the closing quote is at 4, so two digits are taken from index
                // 2. Two digits make one byte, hence the even count: X'0A1' fails.
                std::string_view hex = text.substr(i + 2, close - i - 2);
                if (hex.size() % 2 != 0 || !IsHexDigits(hex))
                    return false;
                tokens.push_back({Token::Blob, text.substr(start, close + 1 - start)});
                i = close + 1;
                continue;
            }
            while (i < text.size() && IsIdentifierPart(text[i]))
                ++i;
            tokens.push_back({Token::Word, text.substr(start, i - start)});
        } else if ((c >= '0' && c <= '9') ||
                   (c == '.' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')) {
            std::size_t start = i;
            // Dots are taken freely here and counted afterwards, so "1.2.3" is read as one number
            // and refused as a whole.
            while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
                ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                    ++i;
                // An exponent needs a digit: "1e5" and "1e-5" pass, "1e" and "1e+" fail.
                if (i >= text.size() || text[i] < '0' || text[i] > '9')
                    return false;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                    ++i;
            }
            std::string_view number = text.substr(start, i - start);
            if (std::count(number.begin(), number.end(), '.') > 1)
                return false;
            // Refuses "10abc" and "0x1F", which would otherwise fall apart into a number and a
            // word.
            if (i < text.size() && IsIdentifierPart(text[i]))
                return false;
            tokens.push_back({Token::Number, number});
        } else if (c == '\'') {
            std::size_t start = i++;
            while (true) {
                if (i >= text.size())
                    return false;
                // Unsigned, so that UTF-8 bytes of 0x80 and above count as text; as negative char
                // values they would fall below 0x20 and be refused.
                unsigned char inside = static_cast<unsigned char>(text[i]);
                if (inside < 0x20 || inside == 0x7f)
                    return false;
                if (inside == '\'') {
                    // A doubled quote stands for one quote inside the literal, so 'it''s' stays a
                    // single token.
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back({Token::Text, text.substr(start, i - start)});
        } else if (c == '(' || c == ')' || c == ',' || c == '+' || c == '-') {
            // "- -5" with a space passes here but fails later, because SignedNumber takes one sign
            // at most.
            if (c == '-' && i + 1 < text.size() && text[i + 1] == '-')
                return false;
            tokens.push_back({Token::Mark, text.substr(i, 1)});
            ++i;
        } else {
            return false;
        }
    }
    // Blank input gets here too, with no tokens; ColumnDeclaration::Read turns it down.
    return true;
}

// A recursive-descent reading of SQLite's column definition after the name:
// type-name? column-constraint*, with literal defaults only. Expressions
// (CHECK, DEFAULT (expr), GENERATED ... AS) are not taken.
class ColumnDeclaration {
public:
    explicit ColumnDeclaration(const std::vector<Token>& tokens) : _tokens(tokens) {}

    bool Read() {
        if (_tokens.empty())
            return false;
        if (!TypeName())
            return false;
        // Each successful Constraint takes at least one token, so the loop ends. The type may be
        // missing, as SQLite allows: "NOT NULL" alone is accepted.
        while (_at < _tokens.size()) {
            if (!Constraint())
                return false;
        }
        return true;
    }

private:
    bool AtWord(std::string_view word) const {
        return _at < _tokens.size() && _tokens[_at].kind == Token::Word &&
               EqualsIgnoreCase(_tokens[_at].text, word);
    }
    bool AtMark(char mark) const {
        return _at < _tokens.size() && _tokens[_at].kind == Token::Mark &&
               _tokens[_at].text[0] == mark;
    }
    bool TakeWord(std::string_view word) {
        if (!AtWord(word))
            return false;
        ++_at;
        return true;
    }
    bool TakeMark(char mark) {
        if (!AtMark(mark))
            return false;
        ++_at;
        return true;
    }
    bool AtConstraintStart() const {
        // These words end the type name. CHECK, GENERATED and AS are listed although Constraint
        // refuses them: left out, they would count as further type words, and "INTEGER GENERATED"
        // would pass as a type.
        static constexpr std::string_view STARTS[] = {
            "CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
            "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
        return std::any_of(std::begin(STARTS), std::end(STARTS),
                           [&](std::string_view start) { return AtWord(start); });
    }
    bool TakeName() {
        if (_at >= _tokens.size() || _tokens[_at].kind != Token::Word)
            return false;
        ++_at;
        return true;
    }
    bool SignedNumber() {
        if (AtMark('+') || AtMark('-'))
            ++_at;
        if (_at >= _tokens.size() || _tokens[_at].kind != Token::Number)
            return false;
        ++_at;
        return true;
    }
    // name+ [ "(" signed-number [ "," signed-number ] ")" ], or nothing at all.
    bool TypeName() {
        std::size_t words = 0;
        while (_at < _tokens.size() && _tokens[_at].kind == Token::Word && !AtConstraintStart()) {
            ++_at;
            ++words;
        }
        // A parenthesis without a type name stays unread and makes Constraint fail.
        // "DECIMAL(10,2)" takes one word, then 10, the comma, 2 and the closing mark.
        if (words == 0 || !TakeMark('('))
            return true;
        if (!SignedNumber())
            return false;
        if (TakeMark(',') && !SignedNumber())
            return false;
        return TakeMark(')');
    }
    bool ConflictClause() {
        // The clause is optional, so its absence is a success; once ON is taken, the rest must
        // follow.
        if (!TakeWord("ON"))
            return true;
        if (!TakeWord("CONFLICT"))
            return false;
        return TakeWord("ROLLBACK") || TakeWord("ABORT") || TakeWord("FAIL") ||
               TakeWord("IGNORE") || TakeWord("REPLACE");
    }
    bool LiteralDefault() {
        if (_at < _tokens.size() &&
            (_tokens[_at].kind == Token::Text || _tokens[_at].kind == Token::Blob)) {
            ++_at;
            return true;
        }
        if (TakeWord("NULL") || TakeWord("TRUE") || TakeWord("FALSE") || TakeWord("CURRENT_TIME") ||
            TakeWord("CURRENT_DATE") || TakeWord("CURRENT_TIMESTAMP"))
            return true;
        // What is left must be a number: "DEFAULT -1" passes, "DEFAULT abc" and "DEFAULT (1)"
        // fail.
        return SignedNumber();
    }
    bool ForeignKeyAction() {
        if (TakeWord("SET"))
            return TakeWord("NULL") || TakeWord("DEFAULT");
        if (TakeWord("NO"))
            return TakeWord("ACTION");
        return TakeWord("CASCADE") || TakeWord("RESTRICT");
    }
    // REFERENCES table [ "(" column { "," column } ")" ] { ON (DELETE|UPDATE) action }
    bool References() {
        if (!TakeName())
            return false;
        if (TakeMark('(')) {
            do {
                if (!TakeName())
                    return false;
            } while (TakeMark(','));
            if (!TakeMark(')'))
                return false;
        }
        // Repeats, so that ON DELETE and ON UPDATE can both be given. MATCH and DEFERRABLE are not
        // read here, so they reach Constraint and are refused.
        while (TakeWord("ON")) {
            if (!TakeWord("DELETE") && !TakeWord("UPDATE"))
                return false;
            if (!ForeignKeyAction())
                return false;
        }
        return true;
    }
    bool Constraint() {
        // The name is only a prefix: "CONSTRAINT pk" with nothing after it falls through to the
        // final refusal.
        if (TakeWord("CONSTRAINT") && !TakeName())
            return false;
        if (TakeWord("PRIMARY")) {
            if (!TakeWord("KEY"))
                return false;
            // The order is optional, so the second result is not needed; taking ASC rules out a
            // DESC after it.
            if (!TakeWord("ASC"))
                TakeWord("DESC");
            if (!ConflictClause())
                return false;
            TakeWord("AUTOINCREMENT");
            return true;
        }
        if (TakeWord("NOT"))
            return TakeWord("NULL") && ConflictClause();
        if (TakeWord("NULL"))
            return ConflictClause();
        if (TakeWord("UNIQUE"))
            return ConflictClause();
        if (TakeWord("DEFAULT"))
            return LiteralDefault();
        if (TakeWord("COLLATE"))
            return TakeName();
        if (TakeWord("REFERENCES"))
            return References();
        return false;
    }

    // Held by reference, so the vector must outlive the reader.
    const std::vector<Token>& _tokens;
    // The next unread token; it only moves forward. A failed method may leave it advanced, which
    // does not matter because a failure ends the whole reading.
    std::size_t _at = 0;
};

}  // namespace

bool SQLAccessObjectHelper::IsColumnType(std::string_view type) {
    std::vector<Token> tokens;
    // A failed Tokenize may leave some tokens behind; the && keeps them from being read. "INTEGER
    // NOT NULL DEFAULT 0" becomes four words and a number, read as a type and two constraints.
    return Tokenize(type, tokens) && ColumnDeclaration(tokens).Read();
}

bool SQLAccessObjectHelper::IsComparisonOperator(std::string_view operation) {
    // The whole text must match, so "is not" passes but " =" or "IS  NOT" with two spaces does
    // not.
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
    // Stops at the first bad name. An empty list passes, so callers that need a name test for that
    // themselves.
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
