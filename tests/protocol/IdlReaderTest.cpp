/*
 * Checks how IDL text becomes an IdlDocument and how IdlProtocol then joins such documents with
 * the framework's own. Game text goes through ReadGame, which reads it under the fixed name
 * my.thrift and offers the framework's document for inclusion. ErrorOf wraps that call and turns a
 * refusal into its message, so tables of bad inputs can be compared with expected texts. Faults
 * within one text come from reading it, while clashes with the framework, another game file or a
 * module name surface when an IdlProtocol is constructed. Expected messages carry file and line,
 * so the newlines inside the inputs are part of the test data.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "protocol/IdlProtocol.h"
#include "protocol/IdlReader.h"

using GameNetwork::Message::IdlDocument;
using GameNetwork::Message::IdlLimits;
using GameNetwork::Message::IdlProtocol;
using GameNetwork::Message::IdlReader;
using GameNetwork::Message::IdlType;

namespace {

// The framework's document is offered for inclusion, but its types are visible to the text only
// after an include of "game.thrift" and under the prefix "game."; the cases for an unprefixed and
// a not included Header depend on both rules.
IdlDocument ReadGame(const std::string& text, IdlLimits limits = {}) {
    return IdlReader::Read(text, "my.thrift", {&IdlProtocol::FrameworkDocument()}, limits);
}

// The exception's text, or "" when the text reads.
std::string ErrorOf(const std::string& text, IdlLimits limits = {}) {
    // Only FormatException becomes text. An exception of another type leaves the function and
    // fails the calling test, so a wrong exception type cannot pass as a refusal.
    try {
        ReadGame(text, limits);
        return "";
    } catch (const Vorn::FormatException& e) {
        return e.what();
    }
}

}  // namespace

TEST(IdlReader, ReadsTheFrameworksOwnFile) {
    const IdlDocument& framework = IdlProtocol::FrameworkDocument();
    EXPECT_EQ(framework.namespaces.at("cpp"), "GameNetwork.Message");
    // FindStruct gives null for a name it does not hold, so the assertion has to stop the test
    // before the pointer is used.
    const auto* login = framework.FindStruct("CSLoginMsg");
    ASSERT_NE(login, nullptr);
    // No field of the record states its identifier. It comes from an integer constant whose name
    // matches the record's: CS_LOGIN belongs to CSLoginMsg, and the constant's name is kept beside
    // the number.
    EXPECT_EQ(login->messageId, 100001);
    EXPECT_EQ(login->messageIdConstant, "CS_LOGIN");
    EXPECT_EQ(login->fields[1].type.kind, IdlType::Kind::Enum);
    EXPECT_TRUE(login->fields[1].required);
    EXPECT_TRUE(framework.FindStruct("UserPasswordLogin")->fields[1].secret);
    EXPECT_EQ(framework.FindStruct("CSConstructionImdMsg")->messageId, 110110);
    // A record with no matching constant has the identifier 0, which therefore means "not a
    // message".
    EXPECT_EQ(framework.FindStruct("TroopUnit")->messageId, 0);
}

TEST(IdlReader, ReadsEveryConstructOfTheSubset) {
    // One text covers the accepted syntax: three comment styles, both quote characters, and
    // commas, semicolons or nothing between entries. The definitions refer to each other, so
    // changing a constant or an enumeration member here also changes the defaults and identifiers
    // checked below.
    IdlDocument doc = ReadGame(R"(
        # a shell comment
        namespace lua Chess  // a line comment
        namespace * chess
        include "game.thrift"
        /* a block
           comment */
        typedef i32 Square
        typedef list<Square> Squares (cpp.name = "x")
        const i32 CS_CHESS_MOVE = 0x7A121;
        const string OPENING = 'e\'4',
        const map<string, list<i16>> LINES = {"a": [1, -2], "b": []}
        const double HALF = 5e-1
        const bool ON = true
        const game.GridState FREE = game.GridState.BUILDING
        const i32 EARLIER = 3
        const i32 AGAIN = EARLIER
        const Square START = 12
        enum Piece { PAWN = 1, KNIGHT, BISHOP; ROOK = 10 QUEEN }
        struct CSChessMoveMsg {
          2: optional Squares path
          1: required Square from = START,
          3: Piece piece = Piece.QUEEN;
          4: optional set<string> notes = ["x"]
          5: optional map<i32, Piece> captured = {3: 1}
          6: optional game.Header header
          7: optional Board board
          8: optional binary raw (vorn.secret = "true")
        } (final = "true")
        struct Board { 1: optional list<list<Piece>> rows }
    )");
    EXPECT_EQ(doc.namespaces.at("lua"), "Chess");
    EXPECT_EQ(doc.namespaces.at("*"), "chess");
    ASSERT_EQ(doc.includes.size(), 1u);
    // Hexadecimal literals are accepted: 0x7A121 is 458752 + 40960 + 256 + 32 + 1 = 500001.
    EXPECT_EQ(doc.constants[0].value, 500001);
    EXPECT_EQ(doc.constants[1].value, "e'4");
    // A map is kept as an array of [key, value] pairs rather than a JSON object, because JSON
    // object keys can only be strings while IDL maps may have integer keys.
    EXPECT_EQ(doc.constants[2].value.dump(), R"([["a",[1,-2]],["b",[]]])");
    EXPECT_EQ(doc.constants[3].value, 0.5);
    EXPECT_EQ(doc.constants[4].value, true);
    // An enumeration value is stored by its member name, without the "game.GridState." it was
    // written with.
    EXPECT_EQ(doc.constants[5].value, "BUILDING");
    // A member without a number takes the previous one plus one. QUEEN follows ROOK = 10 and gets
    // 11, although ROOK itself jumped ahead of BISHOP, which is 3.
    EXPECT_EQ(doc.FindEnum("Piece")->members.back(), std::make_pair(std::string("QUEEN"), 11));
    const auto& move = doc.structs[0];
    EXPECT_EQ(move.messageId, 500001);
    ASSERT_EQ(move.fields.size(), 8u);
    EXPECT_EQ(move.fields[0].name, "from");  // in id order
    // Typedefs are resolved while reading: Square is already I32 here, and Squares below is a list
    // whose element is I32, so users of the document never meet a typedef name.
    EXPECT_EQ(move.fields[0].type.kind, IdlType::Kind::I32);
    // The default was written as the constant START; the field holds its value, 12.
    EXPECT_EQ(move.fields[0].defaultValue, 12);
    EXPECT_EQ(move.fields[1].type.kind, IdlType::Kind::List);
    EXPECT_EQ(move.fields[1].type.args[0].kind, IdlType::Kind::I32);
    EXPECT_EQ(move.fields[2].defaultValue, "QUEEN");
    // A field with neither "required" nor "optional" counts as not required.
    EXPECT_FALSE(move.fields[2].required);
    EXPECT_EQ(move.fields[3].type.kind, IdlType::Kind::Set);
    // The default {3: 1} has an i32 key and a Piece value, so the key stays the number 3 and the
    // value 1 turns into its member name, PAWN.
    EXPECT_EQ(move.fields[4].defaultValue->dump(), R"([[3,"PAWN"]])");
    EXPECT_EQ(move.fields[5].type.name, "Header");
    // Board is defined after the record that uses it. Types may be used ahead of their definition,
    // whereas a constant must come before its use, as the "forward constant" case below shows.
    EXPECT_EQ(move.fields[6].type.kind, IdlType::Kind::Struct);
    EXPECT_TRUE(move.fields[7].secret);
}

// Each malformed or unsupported input gets one message with the file and line.
TEST(IdlReader, RefusesWhatItDoesNotReadWithFileAndLine) {
    // The text is a std::string because the "not text" case needs a zero byte inside it: its
    // length of 12 counts the eleven characters of "struct A {}" and the zero. A const char* would
    // end before that byte and the input would read without an error.
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"service", "struct A {}\n\nservice S {}",
         "my.thrift:3: services are not supported (a protocol file holds namespace, include, "
         "const, typedef, enum and struct)"},
        {"union", "union U { 1: i32 a }",
         "my.thrift:1: unions are not supported (a protocol file holds namespace, include, const, "
         "typedef, enum and struct)"},
        {"exception", "\nexception E {}", "my.thrift:2: exceptions are not supported"},
        {"other include", "include \"shared.thrift\"",
         "my.thrift:1: include \"shared.thrift\": only the framework's \"game.thrift\" can be "
         "included"},
        {"include late", "struct A {}\ninclude \"game.thrift\"",
         "my.thrift:2: include must come before the definitions"},
        {"unknown type", "struct A {\n  1: optional Pawn p\n}", "my.thrift:2: unknown type 'Pawn'"},
        {"framework type without prefix",
         "include \"game.thrift\"\nstruct A { 1: optional Header h }",
         "my.thrift:2: unknown type 'Header'; the framework's is named 'game.Header'"},
        {"framework type not included", "struct A { 1: optional game.Header h }",
         "my.thrift:1: unknown type 'game.Header'"},
        {"missing in framework", "include \"game.thrift\"\nstruct A { 1: optional game.Nope h }",
         "my.thrift:2: 'game.thrift' has no struct or enumeration 'Nope'"},
        {"field without id", "struct A {\n  optional i32 a\n}",
         "my.thrift:2: a field of A needs an id first, such as '1: optional ...'"},
        {"field id zero", "struct A { 0: i32 a }",
         "my.thrift:1: field id 0 in A is not between 1 and 32767"},
        {"field id twice", "struct A {\n 1: i32 a\n 1: i32 b }",
         "my.thrift:3: A.b has the id 1 of A.a"},
        {"field name twice", "struct A { 1: i32 a 2: i32 a }",
         "my.thrift:1: A.a is declared twice"},
        {"defined twice", "enum A { X }\n\nstruct A {}",
         "my.thrift:3: 'A' is defined twice (first on line 1)"},
        {"enum value twice", "enum A { X, X }", "my.thrift:1: A.X is declared twice"},
        {"enum out of range", "enum A { X = 4294967296 }",
         "my.thrift:1: A.X = 4294967296 does not fit the i32 an enumeration travels as"},
        {"integer too big", "const i64 A = 9223372036854775808",
         "my.thrift:1: '9223372036854775808' is not a 64-bit integer"},
        {"value out of range", "const i16 A = 40000",
         "my.thrift:1: 40000 is out of the type's range"},
        {"value of wrong kind", "const string A = 3",
         "my.thrift:1: expected a string in quotes here"},
        {"bad enum value", "enum E { X }\nconst E A = 7", "my.thrift:2: E has no value 7"},
        {"unknown constant", "const i32 A = B",
         "my.thrift:1: 'B' names no constant or value of the right type"},
        {"struct constant", "struct S {}\nconst S A = {}",
         "my.thrift:2: struct values are not supported as constants or defaults"},
        {"double map key", "struct A { 1: map<double, i32> m }",
         "my.thrift:1: a map's keys must be integers, strings, booleans or enumerations"},
        {"unclosed comment", "struct A {}\n/* never",
         "my.thrift:2: a comment opened here is never closed"},
        {"unclosed string", "const string A = \"abc",
         "my.thrift:1: a string opened here is never closed"},
        {"string across lines", "const string A = \"abc\n\"",
         "my.thrift:1: a string opened here is not closed on its line"},
        {"constant of another type", "const string A = \"x\"\nconst i32 B = A",
         "my.thrift:2: the constant 'A' is of another type"},
        {"forward constant", "const i32 A = B\nconst i32 B = 1",
         "my.thrift:1: 'B' names no constant or value of the right type"},
        {"bad escape", "const string A = \"\\q\"", "my.thrift:1: unknown escape '\\q' in a string"},
        {"stray character", "struct A {}\n@", "my.thrift:2: unexpected character '@'"},
        {"not text", std::string("struct A {}\0", 12),
         "my.thrift:1: the file is not text (it holds a zero byte)"},
        {"unclosed struct", "struct A {\n 1: i32 a\n",
         "my.thrift:3: expected a field id or '}' in A, found the end of the file"},
        {"missing type close", "struct A { 1: list<i32 a }",
         "my.thrift:1: expected '>' to close the list type, found 'a'"},
        {"cycle", "struct A { 1: optional B b }\nstruct B { 1: optional list<A> a }",
         "my.thrift:1: struct A holds itself (through B.a)"},
        {"typedef cycle", "typedef B A\ntypedef A B\nstruct S { 1: optional A a }",
         "nests deeper than 16 (a typedef that names itself?)"},
        {"base type name", "struct i32 {}",
         "my.thrift:1: 'i32' is a type of the IDL and cannot be defined"},
        {"dotted name", "struct a.b {}", "my.thrift:1: the name 'a.b' may not hold a '.'"},
        {"keyword as name", "const i32 service = 1",
         "my.thrift:1: services are not supported here"},
        {"identifier twice",
         "const i32 CS_A = 1\nconst i32 CS_B = 1\nstruct CSAMsg {}\nstruct CSBMsg {}",
         "my.thrift:2: message identifier 1 of CS_B is already CS_A's (line 1)"},
        {"deep type",
         "struct A { 1: " +
             [] {
                 // Builds a list type nested 20 levels deep, beyond the 16 that the expected
                 // message names.
                 std::string t;
                 for (int i = 0; i < 20; ++i)
                     t += "list<";
                 t += "i32";
                 // Closes as many lists as were opened, so that the depth is the one thing wrong
                 // with the type.
                 for (int i = 0; i < 20; ++i)
                     t += ">";
                 return t + " a }";
             }(),
         "my.thrift:1: types nest deeper than 16"},
        {"deep records",
         [] {
             // Chains S0 to S1 and so on up to S20. No type is nested on its own line; the depth
             // arises only by following the records, and the error is placed at S0, where the
             // chain starts.
             std::string t;
             for (int i = 0; i < 20; ++i)
                 t += "struct S" + std::to_string(i) + " { 1: optional S" + std::to_string(i + 1) +
                      " s }\n";
             // S19 refers to S20, so this last definition is needed to keep an unknown type from
             // being the error instead.
             return t + "struct S20 {}";
         }(),
         "my.thrift:1: struct S0 nests records deeper than 16"},
        {"deep value", "const list<i32> A = " + std::string(40, '['),
         "my.thrift:1: values nest deeper than 16"},
    };
    // The expected text is searched for within the message, since several entries give only its
    // beginning or leave out the line. An input that reads without error yields "", which contains
    // none of the expected texts, so it fails too.
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(IdlReader, RefusesAFileBeyondTheSizeLimit) {
    // The limit is inclusive: with maxBytes at 64, 65 spaces are refused and 64 are read. Spaces
    // are enough as input because a file without definitions is valid.
    IdlLimits limits;
    limits.maxBytes = 64;
    EXPECT_EQ(ErrorOf(std::string(65, ' '), limits),
              "my.thrift:1: the file is 65 bytes, more than the 64 a protocol file may have");
    EXPECT_EQ(ErrorOf(std::string(64, ' '), limits), "");
}

// A game's names and message identifiers never take the framework's.
TEST(IdlProtocol, RefusesClashesWithTheFrameworkNamingBoth) {
    // The numbers 103 and 15 in the expected texts are lines of game.thrift, so moving those
    // declarations there means updating them here. MyConstants is the module name derived from
    // my.thrift, which is why a record of that name clashes with the file's own constants.
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"record name", "\nstruct Header {}",
         "my.thrift:2: struct Header clashes with struct Header of game.thrift:103"},
        {"enumeration name", "enum GridState { A }",
         "my.thrift:1: enumeration GridState clashes with enumeration GridState of game.thrift:"},
        {"lua keyword", "enum until { A }",
         "my.thrift:1: enumeration until: a Lua keyword cannot name a Lua module"},
        {"module name", "struct GameMessage {}",
         "my.thrift:1: struct GameMessage takes the name of the framework's module GameMessage"},
        {"message identifier", "const i32 CS_CHESS = 100001\nstruct CSChessMsg {}",
         "my.thrift:1: message identifier 100001 of CS_CHESS (CSChessMsg) collides with CS_LOGIN "
         "(CSLoginMsg) of game.thrift:15"},
        {"constants module", "const i32 A = 1\nstruct MyConstants {}",
         "my.thrift:1: the constants module MyConstants clashes with struct MyConstants of "
         "my.thrift:2"},
    };
    for (const Case& c : cases) {
        std::string error;
        try {
            // The protocol object is built for its checks and dropped at once. Reading happens
            // inside the same try block, so an unexpected reading error would show up in the
            // failure output as well.
            IdlProtocol(IdlProtocol::FrameworkDocument(), {ReadGame(c.text)});
        } catch (const Vorn::FormatException& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    // Between two game files as well.
    std::string error;
    try {
        IdlProtocol(
            IdlProtocol::FrameworkDocument(),
            {ReadGame("struct Board {}"), IdlReader::Read("\n\nstruct Board {}", "other.thrift")});
    } catch (const Vorn::FormatException& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "other.thrift:3: struct Board clashes with struct Board of my.thrift:1");
}
