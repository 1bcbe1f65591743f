/*
 * Runs short Lua chunks against the native modules opened in a fresh state and compares the text
 * they return. Most tests pair a table of cases with one RunCases call, which evaluates the rows
 * in order on the fixture's single state and checks that the stack is empty after each. The socket
 * test is one longer chunk instead, and the pb test first hands the script a schema built in C++.
 * Rows may therefore depend on what an earlier row of the same table left in the state.
 */
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include "ScriptHarness.h"
#include "script/modules/NativeModules.h"

namespace Vorn::Framework::Lua {
namespace {

using Script::Binding::LuaState;
using Script::Binding::Testing::Eval;

// One row: `code` is a whole Lua chunk with its own return, and `expected` is the text form of the
// returned value. Booleans and numbers are thus compared as "true" or "42".
struct Case {
    const char* name;
    const char* code;
    const char* expected;
};

class NativeModulesTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so modules are opened once per test and nothing
    // carries over between tables.
    void SetUp() override { OpenNativeModules(state); }

    // The name is attached to both checks because the rows share one loop and a failure would
    // otherwise not say which chunk it came from.
    void RunCases(const Case* cases, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(Eval(state, cases[i].code), cases[i].expected) << cases[i].name;
            EXPECT_EQ(lua_gettop(state.L()), 0) << cases[i].name;
        }
    }

    LuaState state;
};

// The plain module raises on invalid text, so that row goes through pcall; cjson.safe returns nil
// and an error string instead. A JSON null decodes to the module's own null value, since a nil
// could not be stored as an array element.
const Case CJSON[] = {
    {"registered as loaded",
     "return type(package.loaded['cjson']) .. type(package.loaded['cjson.safe'])", "tabletable"},
    {"round trip",
     "local c = require('cjson'); return c.encode(c.decode('[1,\"a\",{\"b\":true}]'))",
     "[1,\"a\",{\"b\":true}]"},
    {"object field", "local c = require('cjson'); return c.decode('{\"x\":{\"y\":2.5}}').x.y",
     "2.5"},
    {"null", "local c = require('cjson'); return c.decode('[null]')[1] == c.null", "true"},
    {"invalid json raises",
     "local c = require('cjson'); local ok, err = pcall(c.decode, '{\"a\":'); return ok", "false"},
    {"safe returns nil",
     "local s = require('cjson.safe'); local v, err = s.decode('{bad'); return tostring(v) .. ' ' "
     ".. type(err)",
     "nil string"},
};

TEST_F(NativeModulesTest, CjsonRoundTripsAndRejectsInvalidJson) {
    RunCases(CJSON, std::size(CJSON));
}

// unpack returns the next read position before the values, hence the select(2, ...) and the
// ignored `_`. With '>ih' it reads 4 + 2 bytes from position 1 and returns 7. Packing 'ab' and 'c'
// as 'zz' takes 3 + 2 bytes with the terminators, so the row gives 5 and then the second string.
// Data too short for a format ends the read without an error: one byte for 'H' leaves the position
// at 1 and yields no value. A 'p' string has a one-byte length, so 256 characters must be refused.
const Case BPACK[] = {
    {"big-endian int",
     "local b = libluabpack; return (select(2, b.unpack(b.pack('>I', 0x01020304), '>b4')))", "1"},
    {"bytes of big-endian",
     "local s = libluabpack.pack('>H', 0x0102); return s:byte(1) .. ',' .. s:byte(2)", "1,2"},
    {"bytes of little-endian",
     "local s = libluabpack.pack('<H', 0x0102); return s:byte(1) .. ',' .. s:byte(2)", "2,1"},
    {"next index", "return (libluabpack.unpack(libluabpack.pack('>ih', 1, 2), '>ih'))", "7"},
    {"signed values",
     "local _, a, b = libluabpack.unpack(libluabpack.pack('<ch', -1, -300), '<ch'); return a .. ' "
     "' .. b",
     "-1 -300"},
    {"repeat count",
     "local _, a, b, c = libluabpack.unpack(libluabpack.pack('b3', 7, 8, 9), 'b3'); return a + b + "
     "c",
     "24"},
    {"length strings",
     "local _, a, b, c = libluabpack.unpack(libluabpack.pack('>pPa', 'x', 'yy', 'zzz'), '>pPa'); "
     "return a .. b .. c",
     "xyyzzz"},
    {"zero-terminated",
     "local s = libluabpack.pack('zz', 'ab', 'c'); return #s .. select(3, libluabpack.unpack(s, "
     "'zz'))",
     "5c"},
    {"double and float",
     "local _, d, f = libluabpack.unpack(libluabpack.pack('>df', 1.5, 0.25), '>df'); return d + f",
     "1.75"},
    {"raw bytes with count", "return select(2, libluabpack.unpack('abcdef', 'A3', 2))", "bcd"},
    {"short data stops",
     "local n, v = libluabpack.unpack('\\1', '>H'); return n .. ' ' .. tostring(v)", "1 nil"},
    {"bad letter", "local ok, err = pcall(libluabpack.pack, 'Q', 1); return err",
     "invalid format letter 'Q'"},
    {"string too long for p",
     "local ok, err = pcall(libluabpack.pack, 'p', string.rep('x', 256)); return ok", "false"},
};

TEST_F(NativeModulesTest, BpackFormats) {
    RunCases(BPACK, std::size(BPACK));
}

// Large values are passed as text because a Lua number is a double and cannot hold
// 9007199254740993, which is 2^53 + 1. Arithmetic wraps as in two's complement: the largest value
// plus 1 gives the smallest, and the smallest negated stays itself. Division cuts toward zero, so
// -7 / 2 is -3 and not -4. toBytes writes eight bytes, high byte first unless told 'little': 258
// is 1 * 256 + 2, so bytes 7 and 8 are 1 and 2.
const Case LONGS[] = {
    {"exact beyond 2^53",
     "local L = liblualongnumber; return tostring(L.new('9007199254740993') + 1)",
     "9007199254740994"},
    {"near 2^63", "local L = liblualongnumber; return tostring(L.new('9223372036854775806') + 1)",
     "9223372036854775807"},
    {"wraps at 2^63",
     "local L = liblualongnumber; return tostring(L.new('9223372036854775807') + 1)",
     "-9223372036854775808"},
    {"minimum", "return tostring(-liblualongnumber.new('-9223372036854775808'))",
     "-9223372036854775808"},
    {"comparison",
     "local L = liblualongnumber; return L.new('9007199254740993') > L.new('9007199254740992')",
     "true"},
    {"equality", "local L = liblualongnumber; return L.new(5) == L.new('5')", "true"},
    {"division",
     "local L = liblualongnumber; return tostring(L.new('-7') / 2) .. ' ' .. tostring(L.new(7) % "
     "3)",
     "-3 1"},
    {"division by zero",
     "local ok, err = pcall(function() return liblualongnumber.new(1) / 0 end); return err",
     "test:1: long number division by zero"},
    {"to number", "return liblualongnumber.tonumber(liblualongnumber.new('4096'))", "4096"},
    {"to bytes big-endian",
     "local s = liblualongnumber.toBytes(liblualongnumber.new(258)); return #s .. ':' .. s:byte(7) "
     ".. ',' .. s:byte(8)",
     "8:1,2"},
    {"bytes round trip",
     "local L = liblualongnumber; return "
     "tostring(L.fromBytes(L.toBytes(L.new('-123456789012345678'))))",
     "-123456789012345678"},
    {"little-endian",
     "local L = liblualongnumber; return tostring(L.fromBytes(L.toBytes(L.new(1), 'little'), "
     "'little'))",
     "1"},
    {"hex text", "return tostring(liblualongnumber.new('0x7fffffffffffffff'))",
     "9223372036854775807"},
    {"bad text", "local ok, err = pcall(liblualongnumber.new, '12x'); return ok", "false"},
};

TEST_F(NativeModulesTest, LongNumbersStayExact) {
    RunCases(LONGS, std::size(LONGS));
}

// Results of libluabitwise are unsigned 32-bit numbers, so -1 comes back as 4294967295 where a
// signed result would be -1. The arithmetic shift copies the sign bit: 0x80000000 shifted by 31
// fills all 32 bits. Rotating 0x80000001 left by 1 brings the top bit round to the bottom, giving
// 2 + 1 = 3. The last row checks that LuaJIT's own `bit` table is present beside it.
const Case BITS[] = {
    {"unsigned and", "return libluabitwise.band(0xffffffff, 0xf0f0f0f0)", "4042322160"},
    {"negative input", "return libluabitwise.bor(-1, 0)", "4294967295"},
    {"shift", "return libluabitwise.lshift(1, 31)", "2147483648"},
    {"arithmetic shift", "return libluabitwise.arshift(0x80000000, 31)", "4294967295"},
    {"rotate", "return libluabitwise.rol(0x80000001, 1)", "3"},
    {"hex", "return libluabitwise.tohex(255, 4)", "00ff"},
    {"test", "return libluabitwise.test(6, 2)", "true"},
    {"luajit bit is there", "return bit.band(0xff, 0x0f)", "15"},
};

TEST_F(NativeModulesTest, BitwiseOperations) {
    RunCases(BITS, std::size(BITS));
}

// In the sum grammar, `/ tonumber` turns each run of digits into a number and Cf folds them from
// the left: 1 + 2 is 3, and 3 + 39 is 42. A failed match returns nil and raises nothing.
const Case LPEG[] = {
    {"digits", "local l = lpeg; return (l.C(l.R('09')^1)):match('123abc')", "123"},
    {"grammar of sums", R"(local l = lpeg
        local n = l.R('09')^1 / tonumber
        local sum = l.Cf(n * (l.P('+') * n)^0, function(a, b) return a + b end)
        return sum:match('1+2+39'))",
     "42"},
    {"no match", "return tostring(lpeg.match(lpeg.P('x'), 'y'))", "nil"},
};

TEST_F(NativeModulesTest, LpegGrammars) {
    RunCases(LPEG, std::size(LPEG));
}

TEST_F(NativeModulesTest, SocketOnLoopback) {
    // Binding to port 0 lets the system pick a free port, which getsockname then reads, so
    // parallel runs do not collide. One thread can play both sides because a listening socket
    // completes the connection before accept is called. The two-second timeouts turn a lost
    // connection into a failure instead of a hang. receive('*l') drops the newline, so the line is
    // just hello.
    EXPECT_EQ(Eval(state, R"(
        local socket = require('socket.core')
        local server = assert(socket.tcp())
        assert(server:bind('127.0.0.1', 0))
        assert(server:listen(1))
        server:settimeout(2)
        local _, port = server:getsockname()
        local client = assert(socket.tcp())
        client:settimeout(2)
        assert(client:connect('127.0.0.1', port))
        local peer = assert(server:accept())
        peer:settimeout(2)
        client:send('hello\n')
        local line = peer:receive('*l')
        peer:close(); client:close(); server:close()
        local mime = require('mime.core')
        return line .. ' ' .. mime.b64('hi'))"),
              "hello aGk=");
}

// Builds a FileDescriptorSet in code: message test.Person { string name = 1;
// int64 id = 2; repeated int32 scores = 3; Kind kind = 4; Person friend = 5;
// map<string, int32> tags = 6; } enum Kind { NONE = 0; HERO = 1; }
std::string PersonSchema() {
    namespace pb = google::protobuf;
    // The descriptors are filled in by hand, which gives the test a schema without running protoc
    // or shipping a generated file.
    pb::FileDescriptorSet set;
    pb::FileDescriptorProto* file = set.add_file();
    file->set_name("person.proto");
    file->set_package("test");
    file->set_syntax("proto3");
    pb::EnumDescriptorProto* kind = file->add_enum_type();
    kind->set_name("Kind");
    auto* none = kind->add_value();
    none->set_name("NONE");
    none->set_number(0);
    auto* hero = kind->add_value();
    hero->set_name("HERO");
    hero->set_number(1);
    pb::DescriptorProto* person = file->add_message_type();
    person->set_name("Person");
    // The defaults suit a plain singular field. An enum or message field must also pass typeName,
    // as its type alone does not say which enum or message it refers to.
    auto field = [&](const char* name, int number, pb::FieldDescriptorProto::Type type,
                     pb::FieldDescriptorProto::Label label =
                         pb::FieldDescriptorProto::LABEL_OPTIONAL,
                     const char* typeName = nullptr) {
        auto* f = person->add_field();
        f->set_name(name);
        f->set_number(number);
        f->set_type(type);
        f->set_label(label);
        if (typeName)
            f->set_type_name(typeName);
    };
    field("name", 1, pb::FieldDescriptorProto::TYPE_STRING);
    field("id", 2, pb::FieldDescriptorProto::TYPE_INT64);
    field("scores", 3, pb::FieldDescriptorProto::TYPE_INT32,
          pb::FieldDescriptorProto::LABEL_REPEATED);
    // The leading dot marks a fully qualified name, so it is resolved from the root and not
    // relative to Person.
    field("kind", 4, pb::FieldDescriptorProto::TYPE_ENUM, pb::FieldDescriptorProto::LABEL_OPTIONAL,
          ".test.Kind");
    field("friend", 5, pb::FieldDescriptorProto::TYPE_MESSAGE,
          pb::FieldDescriptorProto::LABEL_OPTIONAL, ".test.Person");
    // On the descriptor level a map is a repeated message field, so `tags` points to the nested
    // entry type built below.
    field("tags", 6, pb::FieldDescriptorProto::TYPE_MESSAGE,
          pb::FieldDescriptorProto::LABEL_REPEATED, ".test.Person.TagsEntry");
    pb::DescriptorProto* entry = person->add_nested_type();
    entry->set_name("TagsEntry");
    // This option is what makes `tags` a map and not an ordinary list of messages. Such an entry
    // needs a field `key` with number 1 and a field `value` with number 2, and its name follows
    // from the field: tags gives TagsEntry.
    entry->mutable_options()->set_map_entry(true);
    auto* key = entry->add_field();
    key->set_name("key");
    key->set_number(1);
    key->set_type(pb::FieldDescriptorProto::TYPE_STRING);
    key->set_label(pb::FieldDescriptorProto::LABEL_OPTIONAL);
    auto* value = entry->add_field();
    value->set_name("value");
    value->set_number(2);
    value->set_type(pb::FieldDescriptorProto::TYPE_INT32);
    value->set_label(pb::FieldDescriptorProto::LABEL_OPTIONAL);
    return set.SerializeAsString();
}

const Case PB[] = {
    {"load", "return pb.load(schema)", "true"},
    {"round trip",
     R"(local bytes = pb.encode('test.Person', {name = 'Ada', id = 7, scores = {3, 4}, kind = 'HERO',
            friend = {name = 'Bob'}, tags = {x = 1}})
        local p = pb.decode('.test.Person', bytes)
        return p.name .. p.id .. #p.scores .. p.scores[2] .. p.kind .. p.friend.name .. p.tags.x)",
     "Ada724HEROBob1"},
    {"wire bytes",
     "local s = pb.encode('test.Person', {name = 'A'}); return #s .. ':' .. s:byte(1) .. ',' .. "
     "s:byte(2)",
     "3:10,1"},
    {"int64 beyond 2^53 as text",
     "return pb.decode('test.Person', pb.encode('test.Person', {id = '9223372036854775807'})).id",
     "9223372036854775807"},
    {"enum by number", "return pb.decode('test.Person', pb.encode('test.Person', {kind = 1})).kind",
     "HERO"},
    {"unknown type", "local ok, err = pcall(pb.encode, 'test.Nobody', {}); return err",
     "pb.encode: unknown type 'test.Nobody'"},
    {"wrong field type", "local ok, err = pcall(pb.encode, 'test.Person', {name = 5}); return err",
     "Person.name: string expected, got number"},
    {"bad enum name",
     "local ok, err = pcall(pb.encode, 'test.Person', {kind = 'VILLAIN'}); return err",
     "Person.kind: no value 'VILLAIN' in test.Kind"},
    {"malformed bytes", "local ok, err = pcall(pb.decode, 'test.Person', '\\255\\255'); return err",
     "pb.decode: malformed Person"},
    {"type info", "local n, b, k = pb.type('test.Person'); return n .. ' ' .. b .. ' ' .. k",
     ".test.Person Person message"},
    {"types", "local t = {}; for n in pb.types() do t[#t + 1] = n end; return table.concat(t, ' ')",
     ".test.Person .test.Person.TagsEntry .test.Kind"},
    {"not a descriptor set",
     "local ok, err = pb.load('\\255garbage'); return tostring(ok) .. ' ' .. err",
     "false pb.load: not a serialized FileDescriptorSet"},
};

TEST_F(NativeModulesTest, PbEncodesAndDecodesTablesOverDescriptors) {
    // The schema holds zero bytes, so it is passed as a ByteString, and it has to be set before
    // the first row reads the global.
    state.SetGlobal("schema", Script::Binding::ByteString(PersonSchema()));
    RunCases(PB, std::size(PB));
}

}  // namespace
}  // namespace Vorn::Framework::Lua
