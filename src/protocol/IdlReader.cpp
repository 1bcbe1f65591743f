/*
 * Turns the text of one .thrift file into an IdlDocument in two passes. Parser::Read first takes
 * tokens from Lex and collects typedefs, structs and constants in raw form, because a type may be
 * named before it is defined; enumerations are complete once parsed. It then resolves the types,
 * converts constants and defaults to JSON against them, checks how structs nest and pairs
 * identifiers with structs. The first error ends the reading with a FormatException that begins
 * with file and line. A Parser serves one text, since Read moves its document out.
 */
#include "protocol/IdlReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "base/Exceptions.h"

namespace GameNetwork::Message {

namespace {

using Kind = IdlType::Kind;

// ParseType looks here before it treats a word as a user's type, and Declare refuses these words
// for definitions, so no definition can end up hidden behind one. "byte" and "i8" give the same
// kind.
const std::map<std::string, Kind, std::less<>> BASE_TYPES = {
    {"bool", Kind::Bool},     {"byte", Kind::Byte},     {"i8", Kind::Byte},
    {"i16", Kind::I16},       {"i32", Kind::I32},       {"i64", Kind::I64},
    {"double", Kind::Double}, {"string", Kind::String}, {"binary", Kind::Binary},
};

// Words of the Thrift IDL this reader does not take, with what to say.
const std::map<std::string, const char*, std::less<>> UNSUPPORTED = {
    {"service", "services"},
    {"union", "unions"},
    {"exception", "exceptions"},
    {"senum", "senums"},
    {"cpp_include", "cpp_include"},
    {"extends", "services"},
    {"oneway", "services"},
    {"throws", "services"},
    {"slist", "slist"},
    {"uuid", "the uuid type"},
    {"cpp_type", "cpp_type"},
};

// One lexical unit. text holds an identifier or number as written, a string with its escapes
// already decoded, or a single punctuation character; integer and number are filled for their own
// types only. A default Token means the end of the file.
struct Token {
    enum class Type { End, Identifier, Integer, Double, String, Punctuation };
    Type type = Type::End;
    std::string text;
    int64_t integer = 0;
    double number = 0;
    int line = 1;
};

// A constant value as written, before the type it is for is known.
struct RawValue {
    enum class Type { Integer, Double, String, Identifier, List, Map };
    Type type = Type::Integer;
    int64_t integer = 0;
    double number = 0;
    std::string text;
    std::vector<RawValue> items;  // a map's keys and values alternate
    int line = 0;
};

// A type as written: a named type is resolved once the whole file is read.
struct RawType {
    IdlType type;
    std::vector<RawType> args;
    // While this is set, type.name is the name as written, perhaps with an include's stem in
    // front, and type.kind says nothing until ResolveNamed has looked the name up.
    bool named = false;
    int line = 0;
};

// A field between the passes: id, name and flags are final in field, while its type and default
// value wait until all definitions are known.
struct RawField {
    IdlField field;
    RawType type;
    std::optional<RawValue> defaultValue;
};

// The fields stay here in the file's order; info.fields is filled from them, resolved and sorted
// by id, at the end of Read.
struct RawStruct {
    IdlStruct info;
    std::vector<RawField> fields;
};

struct RawConstant {
    IdlConstant info;
    RawType type;
    RawValue value;
};

Vorn::FormatException TooLarge(const std::string& file, std::size_t size, IdlLimits limits) {
    return Vorn::FormatException(file + ":1: the file is " + std::to_string(size) +
                                 " bytes, more than the " + std::to_string(limits.maxBytes) +
                                 " a protocol file may have");
}

// Keeps a view of the text and references to the file name and the include list, so the caller's
// objects must outlive it. Position, declared names and document build up over the run, so one
// Parser is for one Read.
class Parser {
public:
    Parser(std::string_view text, const std::string& file,
           const std::vector<const IdlDocument*>& includable, IdlLimits limits)
        : _text(text), _file(file), _includable(includable), _limits(limits) {}

    IdlDocument Read();

private:
    [[noreturn]] void Fail(int line, const std::string& message) const {
        throw Vorn::FormatException(_file + ":" + std::to_string(line) + ": " + message);
    }

    // ---- lexing
    void SkipSpaceAndComments();
    Token Lex();
    // One token of lookahead. Peeking already moves _position and _line on to that token, so a
    // message about an earlier token needs the line saved in the token itself.
    const Token& Peek() {
        if (!_peeked) {
            _next = Lex();
            _peeked = true;
        }
        return _next;
    }
    // Returns a copy, because the next Lex overwrites _next.
    Token Take() {
        Peek();
        _peeked = false;
        return _next;
    }
    // The type has to be compared as well: a quoted "{" has the same text as the brace.
    bool IsPunct(const Token& t, char c) const {
        return t.type == Token::Type::Punctuation && t.text[0] == c;
    }
    bool TakeIf(char c) {
        if (IsPunct(Peek(), c)) {
            Take();
            return true;
        }
        return false;
    }
    void Expect(char c, const char* where) {
        Token t = Take();
        if (!IsPunct(t, c))
            Fail(t.line, std::string("expected '") + c + "' " + where + ", found " + Describe(t));
    }
    std::string ExpectIdentifier(const char* what);
    static std::string Describe(const Token& t);
    // Takes one separator at most and needs none, so members may be parted by a comma, a semicolon
    // or just space. A second comma in a row is left over, and the caller then refuses it as an
    // unexpected token.
    void SkipSeparator() {
        if (!TakeIf(','))
            TakeIf(';');
    }

    // ---- parsing
    void Definition(const Token& word);
    RawType ParseType(int depth);
    RawValue ParseValue(int depth);
    bool ParseAnnotations();
    void ParseEnum(int line);
    void ParseStruct(int line);
    void Declare(const std::string& name, int line);

    // ---- resolving
    IdlType Resolve(const RawType& raw, int depth);
    IdlType ResolveNamed(const std::string& name, int line, int depth);
    nlohmann::json Convert(const IdlType& type, const RawValue& value, int depth);
    const IdlEnum* FindEnumByName(const std::string& name) const;
    std::optional<nlohmann::json> EnumValueByReference(const std::string& text) const;
    void CheckNesting() const;
    void PairMessageIds();

    std::string_view _text;
    std::size_t _position = 0;
    int _line = 1;
    bool _peeked = false;
    Token _next;
    const std::string& _file;
    const std::vector<const IdlDocument*>& _includable;
    IdlLimits _limits;

    IdlDocument _document;
    // Included documents by the stem their types are named with.
    std::map<std::string, const IdlDocument*> _included;
    std::map<std::string, int> _declared;  // every defined name -> its line
    // The file's own structs and enumerations by name: indexes into _structs
    // and _document.enums.
    std::map<std::string, std::size_t> _structIndex;
    std::map<std::string, std::size_t> _enumIndex;
    std::map<std::string, std::pair<RawType, int>> _typedefs;
    // Read fills _document.structs in this same order, so an index from _structIndex fits both
    // vectors.
    std::vector<RawStruct> _structs;
    std::vector<RawConstant> _constants;
    // The constants read so far, by name, for values that name them.
    std::map<std::string, const IdlConstant*> _constantsRead;
};

// ---------------------------------------------------------------- lexing

void Parser::SkipSpaceAndComments() {
    while (_position < _text.size()) {
        char c = _text[_position];
        if (c == '\n') {
            ++_line;
            ++_position;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++_position;
        } else if (c == '#' || _text.substr(_position, 2) == "//") {
            while (_position < _text.size() && _text[_position] != '\n')
                ++_position;
        } else if (_text.substr(_position, 2) == "/*") {
            int start = _line;
            // The search starts behind the two opening characters, so the star that opens the
            // comment cannot also close it. Comments do not nest: the first closing mark ends this
            // one.
            std::size_t end = _text.find("*/", _position + 2);
            if (end == std::string_view::npos)
                Fail(start, "a comment opened here is never closed");
            // The jump to the end passes over line breaks, which are counted here; otherwise all
            // later tokens would report too small a line.
            _line += static_cast<int>(std::count(_text.begin() + static_cast<long>(_position),
                                                 _text.begin() + static_cast<long>(end), '\n'));
            _position = end + 2;
        } else {
            return;
        }
    }
}

Token Parser::Lex() {
    SkipSpaceAndComments();
    Token token;
    token.line = _line;
    // The default token has type End. _position stays where it is, so further calls return End
    // again, and the parsing loops fail on it instead of running on.
    if (_position >= _text.size())
        return token;
    const std::size_t start = _position;
    char c = _text[_position];
    auto isWord = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.';
    };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        // A dot counts as part of a word, so "game.Color.RED" arrives as one identifier and is
        // split later by ResolveNamed, FindEnumByName and Convert. Names being defined are checked
        // for dots separately.
        while (_position < _text.size() && isWord(_text[_position]))
            ++_position;
        token.type = Token::Type::Identifier;
        token.text = std::string(_text.substr(start, _position - start));
        return token;
    }
    // A sign belongs to a number only when a digit follows at once; in "- 5" the minus falls
    // through to the unexpected character error at the end.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        ((c == '-' || c == '+') && _position + 1 < _text.size() &&
         std::isdigit(static_cast<unsigned char>(_text[_position + 1])))) {
        ++_position;
        // With a sign in front c is not '0', so hexadecimal numbers are unsigned: "-0x10" stops at
        // the x and is refused below.
        bool hex = c == '0' && _position < _text.size() &&
                   (_text[_position] == 'x' || _text[_position] == 'X');
        if (hex)
            ++_position;
        bool real = false;
        while (_position < _text.size()) {
            char d = _text[_position];
            // Hex digits are tested before the exponent, so "0x1E" is the integer 30, whereas the
            // E in "1E3" marks a real number.
            if (std::isxdigit(static_cast<unsigned char>(d)) && (hex || std::isdigit(d))) {
                ++_position;
            } else if (!hex && (d == '.' || d == 'e' || d == 'E')) {
                real = true;
                ++_position;
                if ((d == 'e' || d == 'E') && _position < _text.size() &&
                    (_text[_position] == '-' || _text[_position] == '+'))
                    ++_position;
            } else {
                break;
            }
        }
        token.text = std::string(_text.substr(start, _position - start));
        // A word character directly behind the number, as in "12ab", is an error; otherwise it
        // would silently start a second token.
        if (_position < _text.size() && isWord(_text[_position]))
            Fail(_line, "'" + token.text + _text[_position] + "...' is not a number");
        std::string digits = token.text;
        bool negative = digits[0] == '-';
        // from_chars accepts no leading plus, and reading into an unsigned magnitude leaves no
        // place for a minus, so the sign is taken off and applied afterwards.
        if (digits[0] == '-' || digits[0] == '+')
            digits.erase(0, 1);
        if (real) {
            token.type = Token::Type::Double;
            char* end = nullptr;
            token.number = std::strtod(token.text.c_str(), &end);
            // strtod must use up the whole text, which refuses "1.2.3" and "5e"; isfinite refuses
            // what is too large for a double, such as "1e999".
            if (end != token.text.c_str() + token.text.size() || !std::isfinite(token.number))
                Fail(_line, "'" + token.text + "' is not a number");
            return token;
        }
        token.type = Token::Type::Integer;
        uint64_t magnitude = 0;
        const char* first = digits.data() + (hex ? 2 : 0);
        auto [end, error] =
            std::from_chars(first, digits.data() + digits.size(), magnitude, hex ? 16 : 10);
        // The negative range reaches one further than the positive, so 9223372036854775808 passes
        // only with a minus in front. A bare "0x" leaves first equal to end and is refused too.
        if (error != std::errc() || end != digits.data() + digits.size() || first == end ||
            magnitude > (negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX)))
            Fail(_line, "'" + token.text + "' is not a 64-bit integer");
        // Negating in unsigned arithmetic avoids signed overflow: for the lowest value 0 - 2^63 is
        // again 2^63, which the cast turns into INT64_MIN.
        token.integer =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return token;
    }
    if (c == '"' || c == '\'') {
        ++_position;
        std::string value;
        while (true) {
            if (_position >= _text.size())
                Fail(token.line, "a string opened here is never closed");
            char d = _text[_position++];
            // Only the kind of quote that opened the string closes it, so an apostrophe inside
            // double quotes needs no escape.
            if (d == c)
                break;
            if (d == '\n')
                Fail(token.line, "a string opened here is not closed on its line");
            // A backslash that is the very last character of the text is not an escape; it is
            // added as it is, and the next turn reports the string as never closed.
            if (d == '\\' && _position < _text.size()) {
                char e = _text[_position++];
                switch (e) {
                    case 'n':
                        value += '\n';
                        break;
                    case 't':
                        value += '\t';
                        break;
                    case 'r':
                        value += '\r';
                        break;
                    case '\\':
                    case '"':
                    case '\'':
                        value += e;
                        break;
                    default:
                        Fail(_line, std::string("unknown escape '\\") + e + "' in a string");
                }
                continue;
            }
            value += d;
        }
        token.type = Token::Type::String;
        token.text = std::move(value);
        return token;
    }
    // Each mark is a token of its own, so the two closing brackets of a list of lists end two
    // types without special treatment.
    if (std::string_view("{}<>()[],;:=*").find(c) != std::string_view::npos) {
        ++_position;
        token.type = Token::Type::Punctuation;
        token.text = std::string(1, c);
        return token;
    }
    Fail(_line, std::string("unexpected character '") +
                    (std::isprint(static_cast<unsigned char>(c))
                         ? std::string(1, c)
                         : "\\x" + std::to_string(static_cast<unsigned char>(c))) +
                    "'");
}

std::string Parser::Describe(const Token& t) {
    switch (t.type) {
        case Token::Type::End:
            return "the end of the file";
        case Token::Type::String:
            return "a string";
        default:
            return "'" + t.text + "'";
    }
}

std::string Parser::ExpectIdentifier(const char* what) {
    Token t = Take();
    if (t.type != Token::Type::Identifier)
        Fail(t.line, std::string("expected ") + what + ", found " + Describe(t));
    // Applies wherever a name or a type is due, so a field called "service" is refused as well,
    // and the type "uuid" gets this message instead of an unknown type error.
    if (auto it = UNSUPPORTED.find(t.text); it != UNSUPPORTED.end())
        Fail(t.line, std::string(it->second) + " are not supported here");
    return t.text;
}

// ---------------------------------------------------------------- parsing

IdlDocument Parser::Read() {
    _document.file = _file;
    // ReadFile has made this test already; it is repeated for text that is handed to
    // IdlReader::Read without a file.
    if (_text.size() > _limits.maxBytes)
        throw TooLarge(_file, _text.size(), _limits);
    if (_text.find('\0') != std::string_view::npos)
        Fail(1, "the file is not text (it holds a zero byte)");
    bool definitions = false;
    while (true) {
        Token word = Take();
        if (word.type == Token::Type::End)
            break;
        if (word.type != Token::Type::Identifier)
            Fail(word.line,
                 "expected a definition (const, typedef, enum or struct), found " + Describe(word));
        if (word.text == "include" || word.text == "namespace") {
            if (definitions)
                Fail(word.line, word.text + " must come before the definitions");
            if (word.text == "namespace") {
                // The language may be "*", which Lex delivers as punctuation and not as an
                // identifier.
                Token language = Take();
                if (language.type != Token::Type::Identifier && !IsPunct(language, '*'))
                    Fail(language.line,
                         "expected a language after namespace, found " + Describe(language));
                std::string name = ExpectIdentifier("a namespace name");
                // A later namespace for the same language replaces the earlier one.
                _document.namespaces[language.text] = name;
                ParseAnnotations();
            } else {
                Token file = Take();
                if (file.type != Token::Type::String)
                    Fail(file.line,
                         "expected a file name in quotes after include, found " + Describe(file));
                const IdlDocument* found = nullptr;
                // An include opens no file. It has to name one of the documents passed in, by full
                // name or by last path part, so "game.thrift" matches a document called
                // "protocol/game.thrift".
                for (const IdlDocument* candidate : _includable) {
                    std::string name =
                        candidate->file.substr(candidate->file.find_last_of('/') + 1);
                    if (name == file.text || candidate->file == file.text)
                        found = candidate;
                }
                if (!found) {
                    Fail(file.line, "include \"" + file.text + "\": only the framework's \"" +
                                        IdlReader::FRAMEWORK_FILE + "\" can be included");
                }
                // The stem is the prefix this file's types use for the include:
                // "protocol/game.thrift" gives "game", and a type of it is written "game.Name".
                std::string stem = file.text.substr(file.text.find_last_of('/') + 1);
                stem = stem.substr(0, stem.rfind(".thrift"));
                _included[stem] = found;
                _document.includes.push_back(file.text);
            }
            continue;
        }
        definitions = true;
        Definition(word);
    }

    // Named types may be used before their definition, so they are resolved
    // only now, in the file's order.
    for (const auto& [name, entry] : _typedefs)
        Resolve(entry.first, 0);
    // Reserved in full because _constantsRead keeps pointers to the elements; a reallocation in
    // the loop would leave them dangling.
    _document.constants.reserve(_constants.size());
    for (RawConstant& raw : _constants) {
        IdlConstant info = raw.info;
        info.type = Resolve(raw.type, 0);
        info.value = Convert(info.type, raw.value, 0);
        _document.constants.push_back(std::move(info));
        // Entered only after its own conversion, so a constant can name earlier ones but neither
        // itself nor a later one. Struct defaults are converted after this loop and can name them
        // all.
        _constantsRead[_document.constants.back().name] = &_document.constants.back();
    }
    for (RawStruct& raw : _structs) {
        IdlStruct info = raw.info;
        for (RawField& rawField : raw.fields) {
            IdlField field = rawField.field;
            field.type = Resolve(rawField.type, 0);
            if (rawField.defaultValue)
                field.defaultValue = Convert(field.type, *rawField.defaultValue, 0);
            info.fields.push_back(std::move(field));
        }
        // Ids are unique within a struct, so the order no longer depends on how the file arranges
        // its fields.
        std::stable_sort(info.fields.begin(), info.fields.end(),
                         [](const IdlField& a, const IdlField& b) { return a.id < b.id; });
        _document.structs.push_back(std::move(info));
    }
    // Both steps need the finished structs: CheckNesting follows their resolved field types, and
    // PairMessageIds writes the identifiers into them.
    CheckNesting();
    PairMessageIds();
    // A returned member would be copied without std::move.
    return std::move(_document);
}

// Constants, typedefs, enumerations and structs share one set of names, so a constant cannot
// repeat a struct's name. A dot is refused because ResolveNamed takes what stands before it for an
// include's stem.
void Parser::Declare(const std::string& name, int line) {
    if (BASE_TYPES.count(name) || name == "list" || name == "set" || name == "map")
        Fail(line, "'" + name + "' is a type of the IDL and cannot be defined");
    if (name.find('.') != std::string::npos)
        Fail(line, "the name '" + name + "' may not hold a '.'");
    auto [it, added] = _declared.emplace(name, line);
    if (!added)
        Fail(line,
             "'" + name + "' is defined twice (first on line " + std::to_string(it->second) + ")");
}

void Parser::Definition(const Token& word) {
    const int line = word.line;
    if (auto it = UNSUPPORTED.find(word.text); it != UNSUPPORTED.end())
        Fail(line, std::string(it->second) +
                       " are not supported (a protocol file holds namespace, include, const, "
                       "typedef, enum and struct)");
    if (word.text == "const") {
        RawConstant constant;
        constant.type = ParseType(0);
        constant.info.line = line;
        constant.info.name = ExpectIdentifier("the constant's name");
        Declare(constant.info.name, line);
        Expect('=', "after the constant's name");
        constant.value = ParseValue(0);
        SkipSeparator();
        _constants.push_back(std::move(constant));
    } else if (word.text == "typedef") {
        RawType type = ParseType(0);
        std::string name = ExpectIdentifier("the typedef's name");
        Declare(name, line);
        ParseAnnotations();
        SkipSeparator();
        _typedefs.emplace(name, std::make_pair(std::move(type), line));
    } else if (word.text == "enum") {
        ParseEnum(line);
    } else if (word.text == "struct") {
        ParseStruct(line);
    } else {
        Fail(line,
             "expected a definition (const, typedef, enum or struct), found '" + word.text + "'");
    }
}

// Reads a type by its form and leaves user names unresolved. depth counts the containers around
// it, which also bounds the recursion: with a limit of 2 a list of i32 uses depths 0 and 1 and is
// read, while a list of lists of i32 reaches depth 2 and fails.
RawType Parser::ParseType(int depth) {
    if (depth >= _limits.maxNesting)
        Fail(_line, "types nest deeper than " + std::to_string(_limits.maxNesting));
    RawType raw;
    raw.line = Peek().line;
    std::string name = ExpectIdentifier("a type");
    if (auto base = BASE_TYPES.find(name); base != BASE_TYPES.end()) {
        raw.type.kind = base->second;
    } else if (name == "list" || name == "set" || name == "map") {
        raw.type.kind = name == "list" ? Kind::List : name == "set" ? Kind::Set : Kind::Map;
        Expect('<', ("after " + name).c_str());
        raw.args.push_back(ParseType(depth + 1));
        if (raw.type.kind == Kind::Map) {
            Expect(',', "between a map's key and value types");
            raw.args.push_back(ParseType(depth + 1));
        }
        Expect('>', ("to close the " + name + " type").c_str());
    } else {
        raw.named = true;
        raw.type.kind = Kind::Struct;
        raw.type.name = name;
    }
    if (IsPunct(Peek(), '(') && !raw.named)
        ParseAnnotations();
    return raw;
}

// Reads a value by its shape alone; whether it suits the type is for Convert to decide in the
// second pass. A bare word stays an Identifier, since it may name a constant, a boolean or an
// enumeration value.
RawValue Parser::ParseValue(int depth) {
    if (depth >= _limits.maxNesting)
        Fail(_line, "values nest deeper than " + std::to_string(_limits.maxNesting));
    Token t = Take();
    RawValue value;
    value.line = t.line;
    switch (t.type) {
        case Token::Type::Integer:
            value.type = RawValue::Type::Integer;
            value.integer = t.integer;
            return value;
        case Token::Type::Double:
            value.type = RawValue::Type::Double;
            value.number = t.number;
            return value;
        case Token::Type::String:
            value.type = RawValue::Type::String;
            value.text = t.text;
            return value;
        case Token::Type::Identifier:
            value.type = RawValue::Type::Identifier;
            value.text = t.text;
            return value;
        default:
            break;
    }
    if (IsPunct(t, '[')) {
        value.type = RawValue::Type::List;
        // The closing bracket is tried before each item, so "[]" gives an empty list and "[1, 2,]"
        // gives two items.
        while (!TakeIf(']')) {
            value.items.push_back(ParseValue(depth + 1));
            SkipSeparator();
        }
        return value;
    }
    if (IsPunct(t, '{')) {
        value.type = RawValue::Type::Map;
        while (!TakeIf('}')) {
            // Key and value are added together, so items has an even size once the brace closes,
            // and Convert can step through it two at a time.
            value.items.push_back(ParseValue(depth + 1));
            Expect(':', "between a map entry's key and value");
            value.items.push_back(ParseValue(depth + 1));
            SkipSeparator();
        }
        return value;
    }
    Fail(t.line, "expected a value, found " + Describe(t));
}

// Reads "(name = "value", ...)" when it follows; returns whether
// vorn.secret = "true" was among them.
bool Parser::ParseAnnotations() {
    bool secret = false;
    if (!TakeIf('('))
        return false;
    while (!TakeIf(')')) {
        std::string name = ExpectIdentifier("an annotation's name");
        // A name without a value counts as "1", so a bare (vorn.secret) does not mark a field as
        // secret. If the name is repeated, the last value decides.
        std::string value = "1";
        if (TakeIf('=')) {
            Token t = Take();
            if (t.type != Token::Type::String)
                Fail(t.line, "expected the annotation's value in quotes, found " + Describe(t));
            value = t.text;
        }
        if (name == "vorn.secret")
            secret = value == "true";
        SkipSeparator();
    }
    return secret;
}

void Parser::ParseEnum(int line) {
    IdlEnum info;
    info.line = line;
    info.name = ExpectIdentifier("the enumeration's name");
    Declare(info.name, line);
    Expect('{', "to open the enumeration");
    // 64 bits wide, so that the successor of INT32_MAX can be held and then refused by the range
    // check instead of wrapping round.
    int64_t next = 0;
    while (!TakeIf('}')) {
        int memberLine = Peek().line;
        std::string name = ExpectIdentifier("a value name or '}'");
        if (name.find('.') != std::string::npos)
            Fail(memberLine, "the value name '" + name + "' may not hold a '.'");
        // A member without "=" takes the previous value plus one: "A, B = 5, C" gives 0, 5 and 6.
        int64_t value = next;
        if (TakeIf('=')) {
            Token t = Take();
            if (t.type != Token::Type::Integer)
                Fail(t.line, "expected an integer for " + info.name + "." + name + ", found " +
                                 Describe(t));
            value = t.integer;
        }
        if (value < INT32_MIN || value > INT32_MAX)
            Fail(memberLine, info.name + "." + name + " = " + std::to_string(value) +
                                 " does not fit the i32 an enumeration travels as");
        // Names have to differ, numbers do not. When two members share a number, Convert turns
        // that number into the name of the first.
        for (const auto& member : info.members) {
            if (member.first == name)
                Fail(memberLine, info.name + "." + name + " is declared twice");
        }
        info.members.emplace_back(name, static_cast<int32_t>(value));
        next = value + 1;
        ParseAnnotations();
        SkipSeparator();
    }
    ParseAnnotations();
    // Has to come before the push, while size() is still the position the new element will get;
    // ParseStruct does the same with _structs.
    _enumIndex.emplace(info.name, _document.enums.size());
    _document.enums.push_back(std::move(info));
}

void Parser::ParseStruct(int line) {
    RawStruct raw;
    raw.info.line = line;
    raw.info.name = ExpectIdentifier("the struct's name");
    Declare(raw.info.name, line);
    Expect('{', "to open the struct");
    std::map<int64_t, std::string> ids;
    std::set<std::string> names;
    while (!TakeIf('}')) {
        RawField field;
        Token id = Take();
        field.field.line = id.line;
        if (id.type != Token::Type::Integer) {
            // An ordinary word here is taken for the type of a field without an id: for "string
            // name" the message shows the form "1: string ...".
            if (id.type == Token::Type::Identifier && !UNSUPPORTED.count(id.text))
                Fail(id.line, "a field of " + raw.info.name +
                                  " needs an id first, such as '1: " + id.text + " ...'");
            Fail(id.line,
                 "expected a field id or '}' in " + raw.info.name + ", found " + Describe(id));
        }
        // Tested while the id is still 64 bits wide; the cast to int16_t further down would turn
        // 65537 into 1.
        if (id.integer < 1 || id.integer > INT16_MAX)
            Fail(id.line, "field id " + std::to_string(id.integer) + " in " + raw.info.name +
                              " is not between 1 and 32767");
        Expect(':', "after the field id");
        // "optional" is read and dropped, as a field with neither word is not required either.
        if (Peek().type == Token::Type::Identifier &&
            (Peek().text == "required" || Peek().text == "optional")) {
            field.field.required = Take().text == "required";
        }
        field.type = ParseType(0);
        field.field.id = static_cast<int16_t>(id.integer);
        field.field.name = ExpectIdentifier("the field's name");
        if (field.field.name.find('.') != std::string::npos)
            Fail(id.line, "the field name '" + field.field.name + "' may not hold a '.'");
        if (TakeIf('='))
            field.defaultValue = ParseValue(0);
        field.field.secret = ParseAnnotations();
        SkipSeparator();
        if (auto [it, added] = ids.emplace(id.integer, field.field.name); !added) {
            Fail(id.line, raw.info.name + "." + field.field.name + " has the id " +
                              std::to_string(id.integer) + " of " + raw.info.name + "." +
                              it->second);
        }
        if (!names.insert(field.field.name).second)
            Fail(id.line, raw.info.name + "." + field.field.name + " is declared twice");
        raw.fields.push_back(std::move(field));
    }
    ParseAnnotations();
    _structIndex.emplace(raw.info.name, _structs.size());
    _structs.push_back(std::move(raw));
}

// ---------------------------------------------------------------- resolving

bool SameType(const IdlType& a, const IdlType& b) {
    // Compares resolved types, so typedefs no longer matter, but the kinds must be equal: i32 and
    // i64 differ, and so do enumerations with different names.
    if (a.kind != b.kind || a.name != b.name || a.args.size() != b.args.size())
        return false;
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        if (!SameType(a.args[i], b.args[i]))
            return false;
    }
    return true;
}

// Rebuilds a type with its names looked up, so a typedef leaves no trace in the result, only the
// type it stands for.
IdlType Parser::Resolve(const RawType& raw, int depth) {
    if (raw.named)
        return ResolveNamed(raw.type.name, raw.line, depth);
    IdlType type = raw.type;
    for (const RawType& arg : raw.args)
        type.args.push_back(Resolve(arg, depth + 1));
    if (type.kind == Kind::Map || type.kind == Kind::Set) {
        // Tested after resolving, so a typedef cannot bring a list or a struct in as a key: an
        // alias for a list of i32 is refused as a set's element just as the list itself is.
        const IdlType& key = type.args[0];
        if (key.kind == Kind::Struct || key.kind == Kind::List || key.kind == Kind::Set ||
            key.kind == Kind::Map || key.kind == Kind::Double)
            Fail(raw.line,
                 std::string(type.kind == Kind::Map ? "a map's keys" : "a set's elements") +
                     " must be integers, strings, booleans or enumerations");
    }
    return type;
}

// Tries typedefs, then this file's enumerations and structs, then the includes. An included type
// keeps only its local name: "game.Color" becomes an Enum named "Color", the same form as a type
// defined here. That is unambiguous across files only because IdlProtocol refuses repeated names.
IdlType Parser::ResolveNamed(const std::string& name, int line, int depth) {
    // A typedef chain is bounded like any nesting, which also ends a cycle.
    if (depth >= _limits.maxNesting)
        Fail(line, "the type '" + name + "' nests deeper than " +
                       std::to_string(_limits.maxNesting) + " (a typedef that names itself?)");
    IdlType type;
    if (auto it = _typedefs.find(name); it != _typedefs.end())
        return Resolve(it->second.first, depth + 1);
    if (_enumIndex.count(name)) {
        type.kind = Kind::Enum;
        type.name = name;
        return type;
    }
    if (_structIndex.count(name)) {
        type.kind = Kind::Struct;
        type.name = name;
        return type;
    }
    auto dot = name.find('.');
    if (dot != std::string::npos) {
        auto included = _included.find(name.substr(0, dot));
        std::string local = name.substr(dot + 1);
        if (included != _included.end()) {
            if (included->second->FindEnum(local)) {
                type.kind = Kind::Enum;
                type.name = local;
                return type;
            }
            if (included->second->FindStruct(local)) {
                type.kind = Kind::Struct;
                type.name = local;
                return type;
            }
            Fail(line,
                 "'" + included->second->file + "' has no struct or enumeration '" + local + "'");
        }
    }
    // Changes only the wording of the error: the name exists in the included document but was
    // written without its stem.
    if (!_included.empty() && dot == std::string::npos) {
        const auto& [stem, document] = *_included.begin();
        if (document->FindStruct(name) || document->FindEnum(name))
            Fail(line, "unknown type '" + name + "'; the framework's is named '" + stem + "." +
                           name + "'");
    }
    Fail(line, "unknown type '" + name + "'");
}

// Takes "Color" for an enumeration of this file and "game.Color" for an included one. The bare
// name of an included enumeration gives nullptr, so Convert searches the includes itself for
// those.
const IdlEnum* Parser::FindEnumByName(const std::string& name) const {
    if (auto local = _enumIndex.find(name); local != _enumIndex.end())
        return &_document.enums[local->second];
    auto dot = name.find('.');
    if (dot == std::string::npos)
        return nullptr;
    auto included = _included.find(name.substr(0, dot));
    return included == _included.end() ? nullptr : included->second->FindEnum(name.substr(dot + 1));
}

// Checks a raw value against a resolved type and returns the JSON stored as a constant's value or
// a field's default. Containers call it again for their items with depth + 1. The helper wrong()
// throws through Fail, so the code after each use can rely on the value having the expected form.
nlohmann::json Parser::Convert(const IdlType& type, const RawValue& value, int depth) {
    using V = RawValue::Type;
    if (depth >= _limits.maxNesting)
        Fail(value.line, "values nest deeper than " + std::to_string(_limits.maxNesting));
    auto wrong = [&](const char* expected) {
        Fail(value.line, std::string("expected ") + expected + " here");
    };
    // A name stands for an earlier constant of the file, true/false, or an
    // enumeration value.
    if (value.type == V::Identifier) {
        // Constants are tried before true, false and enumeration values. The types must be equal,
        // so an i32 constant cannot serve as the default of an i64 field.
        if (auto it = _constantsRead.find(value.text); it != _constantsRead.end()) {
            if (!SameType(it->second->type, type))
                Fail(value.line, "the constant '" + value.text + "' is of another type");
            return it->second->value;
        }
        if ((value.text == "true" || value.text == "false") && type.kind == Kind::Bool)
            return value.text == "true";
        if (type.kind == Kind::Enum || type.kind == Kind::I32) {
            // The last dot parts the member from its enumeration: "game.Color.RED" splits into
            // "game.Color" and "RED". For an enumeration type the result is the name "RED", and
            // the enumeration must be the one expected; for an i32 it is the member's number.
            auto dot = value.text.rfind('.');
            if (dot != std::string::npos) {
                const IdlEnum* e = FindEnumByName(value.text.substr(0, dot));
                std::string member = value.text.substr(dot + 1);
                if (e && (type.kind == Kind::I32 || e->name == type.name)) {
                    for (const auto& [name, number] : e->members) {
                        if (name == member)
                            return type.kind == Kind::Enum ? nlohmann::json(name)
                                                           : nlohmann::json(number);
                    }
                }
            }
        }
        Fail(value.line, "'" + value.text + "' names no constant or value of the right type");
    }
    switch (type.kind) {
        case Kind::Bool:
            if (value.type != V::Integer || (value.integer != 0 && value.integer != 1))
                wrong("true, false, 0 or 1");
            return value.integer == 1;
        case Kind::Byte:
        case Kind::I16:
        case Kind::I32:
        case Kind::I64: {
            if (value.type != V::Integer)
                wrong("an integer");
            // For a byte 127 passes and 128 is refused. For an i64 the limits exclude nothing, as
            // Lex has already refused larger numbers.
            int64_t low = type.kind == Kind::Byte  ? INT8_MIN
                          : type.kind == Kind::I16 ? INT16_MIN
                          : type.kind == Kind::I32 ? INT32_MIN
                                                   : INT64_MIN;
            int64_t high = type.kind == Kind::Byte  ? INT8_MAX
                           : type.kind == Kind::I16 ? INT16_MAX
                           : type.kind == Kind::I32 ? INT32_MAX
                                                    : INT64_MAX;
            if (value.integer < low || value.integer > high)
                Fail(value.line, std::to_string(value.integer) + " is out of the type's range");
            return value.integer;
        }
        case Kind::Double:
            // A whole number is accepted for a double and stored as one, so "3" becomes 3.0 and
            // the JSON value is a floating-point number in both cases.
            if (value.type == V::Integer)
                return static_cast<double>(value.integer);
            if (value.type != V::Double)
                wrong("a number");
            return value.number;
        case Kind::String:
        case Kind::Binary:
            if (value.type != V::String)
                wrong("a string in quotes");
            return value.text;
        case Kind::Enum: {
            if (value.type != V::Integer)
                wrong(("a value of " + type.name).c_str());
            // An enumeration given by number must declare it.
            const IdlEnum* e = FindEnumByName(type.name);
            // type.name carries no stem, so the lookup above misses an included enumeration and
            // the included documents are searched for it. One of the two finds it, because
            // ResolveNamed made the type from the same places; the loop below depends on that.
            for (const auto& [stem, document] : _included) {
                if (!e)
                    e = document->FindEnum(type.name);
            }
            for (const auto& [name, number] : e->members) {
                if (number == value.integer)
                    return name;
            }
            Fail(value.line, type.name + " has no value " + std::to_string(value.integer));
        }
        case Kind::Struct:
            Fail(value.line, "struct values are not supported as constants or defaults");
        case Kind::List:
        case Kind::Set: {
            if (value.type != V::List)
                wrong("a list such as [1, 2]");
            nlohmann::json items = nlohmann::json::array();
            for (const RawValue& item : value.items)
                items.push_back(Convert(type.args[0], item, depth + 1));
            return items;
        }
        case Kind::Map: {
            if (value.type != V::Map)
                wrong("a map such as {\"key\": 1}");
            nlohmann::json pairs = nlohmann::json::array();
            for (std::size_t i = 0; i + 1 < value.items.size(); i += 2) {
                // Each pair becomes an array of two. nlohmann would build an object if both
                // elements were themselves arrays of two that start with a string, but Resolve has
                // refused containers as keys.
                pairs.push_back({Convert(type.args[0], value.items[i], depth + 1),
                                 Convert(type.args[1], value.items[i + 1], depth + 1)});
            }
            return pairs;
        }
    }
    wrong("a value");
    // Not reached, since wrong() throws; the lambda is not marked [[noreturn]], so the function
    // still has to end in a return.
    return nullptr;
}

void Parser::CheckNesting() const {
    // A struct that holds itself, directly or through others, has no finite
    // value and its Lua modules would require each other without end; records
    // nested deeper than the limit would not get past the decoders' depth
    // limits either. The walk is bounded by the same limit.
    std::map<std::string, const IdlStruct*> byName;
    for (const IdlStruct& s : _document.structs)
        byName.emplace(s.name, &s);
    std::map<std::string, int> height;  // how deep a finished struct's values nest
    // The structs on the path from root down to the current one. Meeting one of them again means a
    // cycle.
    std::set<std::string> open;
    std::function<void(const IdlType&, std::vector<std::string>&)> collect =
        [&](const IdlType& t, std::vector<std::string>& out) {
            // Element, key and value types count as held too, so a struct with a list of itself is
            // refused like one that holds itself directly.
            if (t.kind == Kind::Struct)
                out.push_back(t.name);
            for (const IdlType& arg : t.args)
                collect(arg, out);
        };
    // Returns how many levels of records lie below s, where depth is the distance of s from root.
    // If A holds B and B holds C, then C gives 0, B gives 1 and A gives 2, so a limit of 2 passes
    // and a limit of 1 fails. Errors are reported at root's line, the struct the walk started
    // from.
    std::function<int(const IdlStruct&, const IdlStruct&, int)> visit =
        [&](const IdlStruct& s, const IdlStruct& root, int depth) -> int {
        // Each struct is worked out once; otherwise one that is reached along many paths would be
        // walked again for each of them.
        if (auto done = height.find(s.name); done != height.end())
            return done->second;
        open.insert(s.name);
        int deepest = 0;
        for (const IdlField& f : s.fields) {
            std::vector<std::string> names;
            collect(f.type, names);
            for (const std::string& name : names) {
                auto inner = byName.find(name);
                if (inner == byName.end())
                    continue;  // the framework's, which holds none of this file's
                if (open.count(name))
                    Fail(root.line, "struct " + root.name + " holds itself (through " + s.name +
                                        "." + f.name + ")");
                // Beyond the limit the walk does not go down any further: maxNesting + 1 is enough
                // to make the next test fail, so the recursion stays bounded.
                int below = depth + 1 > _limits.maxNesting
                                ? _limits.maxNesting + 1
                                : 1 + visit(*inner->second, root, depth + 1);
                // The depth is added because a height remembered from an earlier walk does not
                // tell how far below this root the struct is used.
                if (depth + below > _limits.maxNesting)
                    Fail(root.line, "struct " + root.name + " nests records deeper than " +
                                        std::to_string(_limits.maxNesting));
                deepest = std::max(deepest, below);
            }
        }
        open.erase(s.name);
        height[s.name] = deepest;
        return deepest;
    };
    for (const IdlStruct& s : _document.structs)
        visit(s, s, 0);
}

// CS_TROOP_NAME_MODIFY -> CSTroopNameModifyMsg.
std::string IdentifierRecordName(const std::string& constant) {
    // The first word is kept as written and the others are recased: "SC_LOGIN_2FA" gives "SC",
    // "Login" and "2fa", hence "SCLogin2faMsg".
    std::string result;
    std::size_t start = 0;
    bool first = true;
    // For the last word end is size(), so start becomes size() + 1 and the loop ends. An
    // underscore at the very end gives one more, empty word, which adds nothing.
    while (start <= constant.size()) {
        std::size_t end = constant.find('_', start);
        if (end == std::string::npos)
            end = constant.size();
        std::string word = constant.substr(start, end - start);
        if (first) {
            result += word;
            first = false;
        } else {
            for (std::size_t i = 0; i < word.size(); ++i) {
                // toupper and tolower are undefined for negative values, which a plain char can
                // hold.
                auto c = static_cast<unsigned char>(word[i]);
                result += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
            }
        }
        start = end + 1;
    }
    return result + "Msg";
}

// Gives a struct its identifier from the i32 constant whose converted name matches it. Constants
// that match no struct of this file are passed over and do not enter byValue, so their numbers may
// repeat; two paired constants with one number are an error that names both.
void Parser::PairMessageIds() {
    std::map<int32_t, const IdlConstant*> byValue;
    for (const IdlConstant& constant : _document.constants) {
        if (constant.type.kind != Kind::I32)
            continue;
        // Convert has held the value to the range of an i32, so nothing is cut off here.
        auto value = constant.value.get<int32_t>();
        auto paired = _structIndex.find(IdentifierRecordName(constant.name));
        if (paired != _structIndex.end()) {
            IdlStruct& s = _document.structs[paired->second];
            if (auto [it, added] = byValue.emplace(value, &constant); !added) {
                Fail(constant.line, "message identifier " + std::to_string(value) + " of " +
                                        constant.name + " is already " + it->second->name +
                                        "'s (line " + std::to_string(it->second->line) + ")");
            }
            s.messageId = value;
            s.messageIdConstant = constant.name;
        }
    }
}

}  // namespace

// The Parser refers to the caller's arguments instead of copying them, which is enough because it
// lives only for this one expression.
IdlDocument IdlReader::Read(std::string_view text, const std::string& file,
                            const std::vector<const IdlDocument*>& includable, IdlLimits limits) {
    return Parser(text, file, includable, limits).Read();
}

IdlDocument IdlReader::ReadFile(const std::string& path,
                                const std::vector<const IdlDocument*>& includable,
                                IdlLimits limits) {
    // Opened at its end, so that tellg gives the size at once. tellg returns -1 on failure, which
    // is raised to 0 before the cast to an unsigned size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw Vorn::FileNotFoundException(path + ": cannot be read.");
    // A huge file is refused by its size, without being read.
    auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    if (size > limits.maxBytes)
        throw TooLarge(path, size, limits);
    in.seekg(0);
    std::string text(size, '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // If the file has become shorter since it was measured, the read stops early. Without the cut
    // the rest of the string would be zero bytes, and Parser::Read would refuse the text for them.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return Read(text, path, includable, limits);
}

}  // namespace GameNetwork::Message
