/*
 * Runs short Lua chunks against the native protobuf modules and compares the result, as text, with
 * an expected string. The chunks are rows of Case tables, one table per area, and a test hands its
 * table to RunCases, which evaluates the rows in order on the Lua state that SetUp prepared. Since
 * the rows of a test share that state, whatever one row loads or switches on is still there for
 * the next. Rows therefore put back the options, hooks and states they change, and the rows that
 * clear the schema stand last in their tables. The closing test works without a table and checks
 * compiled descriptor bytes against libprotobuf.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PbTestSchema.h"
#include "ScriptHarness.h"
#include "script/modules/NativeModules.h"

namespace Vorn::Framework::Lua {
namespace {

using Script::Binding::LuaState;
using Script::Binding::Testing::Eval;

// The numbers and the order of these fields are part of the expectations below. The slice test
// hard-codes tag 10 for name (1 * 8 + 2) and tag 58 for leader (7 * 8 + 2), and the reflection
// test spells out the whole field list. The fields are picked for their edge cases: a negative
// enum value, a packed list, a oneof, a message that contains itself, an unsigned 64-bit number
// and a map.
const char* const GAME_PROTO = R"(syntax = "proto3";
package game;
enum Kind { NONE = 0; HERO = 1; VILLAIN = -1; }
message Unit {
  string name = 1;
  int64 id = 2;
  Kind kind = 3;
  repeated int32 hp = 4;
  oneof extra { string note = 5; int32 level = 6; }
  Unit leader = 7;
  uint64 gold = 8;
  map<string, int32> stats = 9;
}
)";

// Covers what proto3 lacks: declared defaults and a required field. The default of mode is B
// rather than the first value A, so a decoder that fell back to zero instead of the declared
// default would be caught.
const char* const CONFIG_PROTO = R"(syntax = "proto2";
package old;
message Config {
  enum Mode { A = 0; B = 1; }
  optional int32 volume = 1 [default = 7];
  optional string lang = 2 [default = "en"];
  required bool on = 3;
  optional Mode mode = 4 [default = B];
}
)";

// One row of a table. The code is a complete Lua chunk that must return its result, since that
// result is what gets compared; errors are tested by wrapping the call in pcall and returning the
// message. The name only labels a failure.
struct Case {
    const char* name;
    const char* code;
    const char* expected;
};

// Each test gets a fresh interpreter with both schemas compiled by protoc and
// `all(...)`, which joins every value (nil included) with spaces.
class PbSurfaceTest : public ::testing::Test {
protected:
    // The order matters: the modules must be open before the chunk calls require, and GAME and
    // CONFIG must be globals before the chunk compiles them. A fatal failure here makes GoogleTest
    // skip the test body, so no row runs against a half-prepared state.
    void SetUp() override {
        OpenNativeModules(state);
        state.SetGlobal("GAME", std::string(GAME_PROTO));
        state.SetGlobal("CONFIG", std::string(CONFIG_PROTO));
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files, as in pb_surface_4711_Protoc for process 4711.
        folder = std::filesystem::temp_directory_path() /
                 ("pb_surface_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Rows build their file paths from DIR, and strip it from error messages where the text
        // has to be the same on every run.
        state.SetGlobal("DIR", folder.string());
        // protoc and all are globals on purpose, because a local would end with this chunk and the
        // rows run as chunks of their own. In all, select('#', ...) counts trailing nils, which
        // the # operator could miss, and tostring turns nil into text that table.concat accepts.
        // With no arguments it gives an empty string, so a call that returns nothing can be told
        // from one that returns nil.
        ASSERT_EQ(Eval(state, R"(
            protoc = require('protoc')
            function all(...)
              local t = {}
              for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
              return table.concat(t, ' ')
            end
            return tostring(protoc:load(GAME, 'game.proto')) .. tostring(protoc:load(CONFIG, 'config.proto')))"),
                  "truetrue");
    }

    // Also runs after a failed test, so files dumped by the rows don't pile up in the temporary
    // directory.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Uses EXPECT rather than ASSERT so that one wrong row doesn't hide the others. A row that
    // raises an error before its clean-up can leave an option or a hook behind and make later rows
    // fail too, so look at the first failure first.
    void RunCases(const Case* cases, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(Eval(state, cases[i].code), cases[i].expected) << cases[i].name;
            // A row must leave the Lua stack empty. Nothing here pops leftovers, so a value left
            // behind by one row would be reported for the following rows as well.
            EXPECT_EQ(lua_gettop(state.L()), 0) << cases[i].name;
        }
    }

    LuaState state;
    std::filesystem::path folder;
};

// pb.field returns name, number, type, default, label and oneof name, in that order. The hp row
// reads packed because proto3 packs repeated numbers by default, and the two spaces in the note
// row surround the empty default of a string. The unknown field expects an empty text, which means
// no values at all; a single nil would have shown as "nil". pb.typefmt works both ways: sint64
// gives J, and J gives sint64.
const Case REFLECTION[] = {
    {"repeated scalar field", "return all(pb.field('game.Unit', 'hp'))",
     "hp 4 int32 nil packed nil"},
    {"enum field", "return all(pb.field('.game.Unit', 'kind'))",
     "kind 3 .game.Kind NONE optional nil"},
    {"oneof member", "return all(pb.field('game.Unit', 'note'))", "note 5 string  optional extra"},
    {"by number", "return all(pb.field('game.Unit', 7))", "leader 7 .game.Unit nil optional nil"},
    {"declared default", "return all(pb.field('old.Config', 'volume'))",
     "volume 1 int32 7 optional nil"},
    {"required", "return all(pb.field('old.Config', 'on'))", "on 3 bool false required nil"},
    {"enum value", "return all(pb.field('game.Kind', 'VILLAIN'))", "VILLAIN -1"},
    {"unknown field", "return all(pb.field('game.Unit', 'nope'))", ""},
    {"fields in order",
     "local t = {}; for name, number in pb.fields('game.Unit') do t[#t + 1] = name .. number end; "
     "return table.concat(t, ',')",
     "name1,id2,kind3,hp4,note5,level6,leader7,gold8,stats9"},
    {"enum values",
     "local t = {}; for name, number in pb.fields('game.Kind') do t[#t + 1] = name .. number end; "
     "return table.concat(t, ',')",
     "NONE0,HERO1,VILLAIN-1"},
    {"fields of unknown type", "return select(2, pcall(pb.fields, 'game.Nobody'))",
     "pb.fields: unknown type 'game.Nobody'"},
    {"enum name to number", "return pb.enum('game.Kind', 'VILLAIN')", "-1"},
    {"enum number to name", "return pb.enum('game.Kind', 1)", "HERO"},
    {"enum unknown value", "return tostring(pb.enum('game.Kind', 5))", "nil"},
    {"nested enum type", "return all(pb.type('old.Config.Mode'))", ".old.Config.Mode Mode enum"},
    {"typefmt of a type",
     "return pb.typefmt('sint64') .. pb.typefmt('message') .. pb.typefmt('enum')", "Jse"},
    {"typefmt of a letter", "return pb.typefmt('J') .. ' ' .. pb.typefmt('x')", "sint64 fixed32"},
    {"typefmt of nothing", "return tostring(pb.typefmt('nope'))", "nil"},
};

// std::size takes the count from the array, so a new row needs no change here.
TEST_F(PbSurfaceTest, Reflection) {
    RunCases(REFLECTION, std::size(REFLECTION));
}

// The first row needs descriptor.proto loaded, because it encodes a FileDescriptorSet by hand. Its
// field X.y refers to the undefined .Nope, so pb.load returns false and the reason instead of
// raising. Later must still load afterwards and X must be absent, which shows that the failed set
// left nothing behind. pb.type('X') isn't the last argument, so Lua cuts it to one value, while
// pb.type('Later') gives all three. The other two rows set the rule for a name already in use:
// different content is refused, identical content is accepted.
const Case LOADING[] = {
    {"a set that fails to build leaves the schema as it was",
     R"(assert(protoc:load('import "google/protobuf/descriptor.proto";', 'd.proto'))
        local bad = pb.encode('google.protobuf.FileDescriptorSet', {file = {{name = 'bad.proto',
          message_type = {{name = 'X', field = {{name = 'y', number = 1, label = 'LABEL_OPTIONAL',
            type = 'TYPE_MESSAGE', type_name = '.Nope'}}}}}}})
        local ok, err = pb.load(bad)
        local later = protoc:load('syntax = "proto3"; message Later { int32 a = 1; }', 'later.proto')
        return all(ok, err, later, pb.type('X'), pb.type('Later')))",
     "false pb.load: bad.proto: X.y: \".Nope\" is not defined. true nil .Later Later message"},
    {"a different file under a loaded name is refused",
     R"(local other = protoc.new():compile('syntax = "proto3"; message Other { int32 a = 1; }', 'game.proto')
        return all(pb.load(other)))",
     "false pb.load: a different game.proto is already loaded"},
    {"the same set twice",
     "local set = protoc.new():compile(GAME, 'game.proto'); return all(pb.load(set))", "true"},
};

TEST_F(PbSurfaceTest, Loading) {
    RunCases(LOADING, std::size(LOADING));
}

// An error names the path to the bad value, starting at the short message name. List positions
// count from 1, so {1, 'x'} fails at Unit.hp[2], and map entries show as [key] or [value]. The
// oneof row expects level to be blamed and note to be the one already present, so the outcome must
// not depend on the order of pairs, which Lua leaves open. The last row isn't an error: -1 in a
// uint64 wraps to 2^64 - 1.
const Case ENCODE_ERRORS[] = {
    {"not a table", "return select(2, pcall(pb.encode, 'game.Unit', 5))",
     "pb.encode: table expected, got number"},
    {"item of a list", "return select(2, pcall(pb.encode, 'game.Unit', {hp = {1, 'x'}}))",
     "Unit.hp[2]: integer expected, got string"},
    {"deep enum",
     "return select(2, pcall(pb.encode, 'game.Unit', {leader = {leader = {kind = 'BAD'}}}))",
     "Unit.leader.leader.kind: no value 'BAD' in game.Kind"},
    {"map value", "return select(2, pcall(pb.encode, 'game.Unit', {stats = {hp = 'lots'}}))",
     "Unit.stats[value]: integer expected, got string"},
    {"map key", "return select(2, pcall(pb.encode, 'game.Unit', {stats = {[1] = 2}}))",
     "Unit.stats[key]: string expected, got number"},
    {"message field", "return select(2, pcall(pb.encode, 'game.Unit', {leader = 5}))",
     "Unit.leader: table expected, got number"},
    {"two members of a oneof",
     "return select(2, pcall(pb.encode, 'game.Unit', {note = 'a', level = 2}))",
     "Unit.level: oneof 'extra' already has 'note'"},
    {"out of range", "return select(2, pcall(pb.encode, 'game.Unit', {id = 2^64}))",
     "Unit.id: number out of range"},
    {"text that is no integer", "return select(2, pcall(pb.encode, 'game.Unit', {id = '12x'}))",
     "Unit.id: integer expected, got string"},
    {"negative into unsigned is two's complement",
     "return pb.decode('game.Unit', pb.encode('game.Unit', {gold = -1})).gold",
     "18446744073709551615"},
};

// The messages are compared whole, so rewording one in the module means changing its row.
TEST_F(PbSurfaceTest, EncodeErrorsNameTheField) {
    RunCases(ENCODE_ERRORS, std::size(ENCODE_ERRORS));
}

// A 64-bit value decodes to a Lua number while a double holds it exactly, 2^53 included, and to
// text beyond that. With use_default_values a missing field gets its declared default or zero
// value, but oneof members, lists and messages stay nil. A table given to pb.defaults replaces the
// built-in defaults altogether: with {name = 'nobody'} the id decodes as nil, not 0. Passing nil
// removes that table and returns it, after which the name is empty again, hence "nobodynilnobody".
const Case OPTIONS[] = {
    {"enums as names by default",
     "return pb.decode('game.Unit', pb.encode('game.Unit', {kind = 'HERO'})).kind", "HERO"},
    {"enum_as_value",
     "pb.option('enum_as_value'); local k = pb.decode('game.Unit', pb.encode('game.Unit', "
     "{kind = 'HERO'})).kind; pb.option('enum_as_name'); return type(k) .. k",
     "number1"},
    {"unknown enum value decodes as its number",
     "return pb.decode('game.Unit', pb.encode('game.Unit', {kind = 9})).kind", "9"},
    {"int64 as number while exact",
     "local u = pb.decode('game.Unit', pb.encode('game.Unit', {id = -5, gold = 2^53})); "
     "return type(u.id) .. u.id .. type(u.gold)",
     "number-5number"},
    {"int64 beyond 2^53 as text",
     "return pb.decode('game.Unit', pb.encode('game.Unit', {gold = '18446744073709551615'})).gold",
     "18446744073709551615"},
    {"int64_as_string",
     "pb.option('int64_as_string'); local id = pb.decode('game.Unit', pb.encode('game.Unit', "
     "{id = 5})).id; pb.option('int64_as_number'); return type(id) .. id",
     "string5"},
    {"no default values by default",
     "return tostring(pb.decode('old.Config', pb.encode('old.Config', {on = true})).volume)",
     "nil"},
    {"use_default_values (proto2 declared defaults)",
     "pb.option('use_default_values'); local c = pb.decode('old.Config', pb.encode('old.Config', "
     "{on = true, lang = 'fr'})); pb.option('no_default_values'); "
     "return c.volume .. c.lang .. tostring(c.on) .. c.mode",
     "7frtrueB"},
    {"use_default_values (proto3 zeros, not oneofs, repeated or messages)",
     "pb.option('use_default_values'); local u = pb.decode('game.Unit', ''); "
     "pb.option('no_default_values'); return all(u.name == '', u.id, u.kind, u.gold, u.note, "
     "u.level, u.hp, u.leader)",
     "true 0 NONE 0 nil nil nil nil"},
    {"defaults table", "local d = pb.defaults('old.Config'); return d.volume .. d.lang .. d.mode",
     "7enB"},
    {"defaults table follows the enum option",
     "pb.option('enum_as_value'); local m = pb.defaults('old.Config').mode; "
     "pb.option('enum_as_name'); return m .. pb.defaults('old.Config').mode",
     "1B"},
    {"own defaults table",
     "pb.defaults('game.Unit', {name = 'nobody'}); pb.option('use_default_values'); "
     "local u = pb.decode('game.Unit', ''); pb.option('no_default_values'); "
     "local old = pb.defaults('game.Unit', nil); return u.name .. tostring(u.id) .. old.name .. "
     "pb.defaults('game.Unit').name",
     "nobodynilnobody"},
    {"unknown option", "return select(2, pcall(pb.option, 'fast'))",
     "pb.option: unknown option 'fast'"},
};

// Options belong to the state and outlast the call, so a row stores its result in a local, resets
// the option and only then returns.
TEST_F(PbSurfaceTest, Options) {
    RunCases(OPTIONS, std::size(OPTIONS));
}

// Setting a hook isn't enough; it runs only while enable_hooks is on. The hook gets the decoded
// table and the full type name with its leading dot, for nested messages too, and a value it
// returns takes the place of the table. The error row raises with level 0, so Lua adds no position
// to 'boom', and uses pcall so that the clean-up after it still runs. The last row clears the
// schema in the middle of a decode, which must still finish and keep leader.name.
const Case HOOKS[] = {
    {"hooks are off until enabled",
     "pb.hook('game.Unit', function(t) t.seen = true end); local u = pb.decode('game.Unit', ''); "
     "pb.hook('game.Unit', nil); return tostring(u.seen)",
     "nil"},
    {"hook sees every message of its type",
     "pb.hook('game.Unit', function(t, type) t.seen = type end); pb.option('enable_hooks'); "
     "local u = pb.decode('game.Unit', pb.encode('game.Unit', {leader = {name = 'b'}})); "
     "pb.option('disable_hooks'); pb.hook('game.Unit', nil); return u.seen .. u.leader.seen",
     ".game.Unit.game.Unit"},
    {"hook result replaces the table",
     "pb.hook('game.Unit', function(t) return t.name end); pb.option('enable_hooks'); "
     "local u = pb.decode('game.Unit', pb.encode('game.Unit', {name = 'a', leader = {name = "
     "'b'}})); "
     "pb.option('disable_hooks'); pb.hook('game.Unit', nil); return u",
     "a"},
    {"hook returns the one before",
     "local f = function() end; pb.hook('game.Unit', f); local old = pb.hook('game.Unit', nil); "
     "return tostring(old == f) .. tostring(pb.hook('game.Unit'))",
     "truenil"},
    {"hook error",
     "pb.hook('game.Unit', function() error('boom', 0) end); pb.option('enable_hooks'); "
     "local ok, err = pcall(pb.decode, 'game.Unit', ''); pb.option('disable_hooks'); "
     "pb.hook('game.Unit', nil); return err",
     "pb.decode: hook of game.Unit: boom"},
    {"a hook that clears the schema does not pull it from under the decode",
     "pb.hook('game.Unit', function(t) pb.clear(); return t end); pb.option('enable_hooks'); "
     "local u = pb.decode('game.Unit', pb.encode('game.Unit', {leader = {name = 'b'}})); "
     "pb.option('disable_hooks'); return u.leader.name .. tostring((pb.type('game.Unit')))",
     "bnil"},
};

// The row that calls pb.clear has to stay last, because game.Unit is gone after it and the other
// rows need that type.
TEST_F(PbSurfaceTest, Hooks) {
    RunCases(HOOKS, std::size(HOOKS));
}

// pb.state(nil) puts an empty state in place and returns the former one, which the row must hand
// back to pb.state or game.Unit stays out of reach. In the second row Solo is loaded while the new
// state is current, so it is nil in the old state and found again once the new one is put back.
// pb.clear comes last because it drops the types of the current state.
const Case STATES[] = {
    {"a new state is empty",
     "local old = pb.state(nil); local none = pb.type('game.Unit'); pb.state(old); "
     "return tostring(none) .. ' ' .. pb.type('game.Unit')",
     "nil .game.Unit"},
    {"states keep their own schema",
     "local old = pb.state(nil); protoc:load('syntax = \"proto3\"; message Solo { int32 x = 1; }', "
     "'solo.proto'); local mine = pb.state(old); local here = pb.type('Solo'); pb.state(mine); "
     "local there = pb.type('Solo'); pb.state(old); return tostring(here) .. ' ' .. there",
     "nil .Solo"},
    {"state object", "return (tostring(pb.state()):match('^pb.State: ') ~= nil)", "true"},
    {"state of a wrong kind", "return (pcall(pb.state, 5))", "false"},
    {"clear forgets types", "pb.clear(); return tostring((pb.type('game.Unit')))", "nil"},
};

TEST_F(PbSurfaceTest, States) {
    RunCases(STATES, std::size(STATES));
}

// Varints hold seven bits per byte, lowest first: 150 gives 0x16 with the top bit set, 96, and
// then 01. A negative int32 is widened to 64 bits, hence ten bytes, while zig-zag turns -1 into 1.
// Parentheses write a length before their content: (vs) with 8 and 'x' is 08 01 78, so 03 goes in
// front. Positions count from 1. In the seek row * jumps to 3 and reads 3, which moves to 4, and
// then + adds -2, so 2 is read next.
const Case WIRE[] = {
    {"varint", "return pb.tohex(pb.pack('v', 150))", "96 01"},
    {"negative int32 as ten bytes", "return pb.tohex(pb.pack('i', -1))",
     "FF FF FF FF FF FF FF FF FF 01"},
    {"zig-zag", "return pb.tohex(pb.pack('jJ', -1, '-9223372036854775808'))",
     "01 FF FF FF FF FF FF FF FF FF 01"},
    {"fixed and floating", "return pb.tohex(pb.pack('xYfF', 1, -2, 1.5, -2))",
     "01 00 00 00 FE FF FF FF FF FF FF FF 00 00 C0 3F 00 00 00 00 00 00 00 C0"},
    {"length-delimited", "return pb.tohex(pb.pack('s', 'ab'))", "02 61 62"},
    {"nested part", "return pb.tohex(pb.pack('v(vs)', 10, 8, 'x'))", "0A 03 08 01 78"},
    {"unclosed part", "return select(2, pcall(pb.pack, '(v', 1))", "pb.pack: '(' without ')'"},
    {"pack is what encode writes",
     "return pb.pack('vs', 10, 'Ada') == pb.encode('game.Unit', {name = 'Ada'})", "true"},
    {"unpack", "return all(pb.unpack(pb.pack('vsbj', 300, 'hi', true, -2), 'vsbj'))",
     "300 hi true -2"},
    {"unpack positions", "return all(pb.unpack('\\8\\150\\1', 'vv@'))", "8 150 4"},
    {"unpack seek", "return all(pb.unpack('\\1\\2\\3', '*v+v', 3, -2))", "3 2"},
    {"unpack raw bytes", "return all(pb.unpack('abcd', 'c@', 3))", "abc 4"},
    {"unpack 64-bit", "return pb.unpack(pb.pack('U', '18446744073709551615'), 'U')",
     "18446744073709551615"},
    {"unpack floats", "return all(pb.unpack(pb.pack('fFy', 0.5, -1.25, -3), 'fFy'))",
     "0.5 -1.25 -3"},
    {"truncated", "return select(2, pcall(pb.unpack, '\\150', 'v'))",
     "pb.unpack: no data for 'v' at 1"},
    {"bad letter", "return select(2, pcall(pb.pack, 'Q', 1))",
     "pb.pack: invalid format letter 'Q'"},
    {"missing value", "return select(2, pcall(pb.pack, 'vv', 1))", "pb.pack: 'v': value expected"},
    {"tohex range", "return pb.tohex('abc', 2)", "62 63"},
    {"fromhex", "return pb.fromhex('0a 03 41 64 61') == pb.encode('game.Unit', {name = 'Ada'})",
     "true"},
    {"fromhex odd", "return select(2, pcall(pb.fromhex, 'abc'))",
     "pb.fromhex: odd count of hex digits"},
    {"fromhex bad digit", "return select(2, pcall(pb.fromhex, 'zz'))",
     "pb.fromhex: not a hex digit at 1"},
    {"result range", "return pb.result('abcdef', 2, -3)", "bcd"},
};

TEST_F(PbSurfaceTest, WireFormat) {
    RunCases(WIRE, std::size(WIRE));
}

// In the first row enter steps into the leader value, the extra unpack('v') skips the inner name
// tag, and leave goes back so the loop can reach the end of the outer data. A slice stops at the
// end of its current level, so the read at position 3 fails. The nesting row packs 101 levels so
// that a hundred calls of enter succeed and the next is refused. The io row writes a zero byte and
// expects length 3, so data must not be cut at it.
const Case MODULES[] = {
    {"slice walks a message",
     R"(local s = require('pb.slice').new(pb.encode('game.Unit', {name = 'Ada', leader = {name = 'Bo'}}))
        local out = {}
        while #s > 0 do
          local tag = s:unpack('v')
          if tag == 10 then out[#out + 1] = s:unpack('s')
          elseif tag == 58 then s:enter(); s:unpack('v'); out[#out + 1] = s:unpack('s'); s:leave() end
        end
        return table.concat(out, ','))",
     "Ada,Bo"},
    {"slice levels",
     "local s = require('pb.slice').new(pb.pack('s', pb.pack('vv', 1, 2))); s:enter(); "
     "return all(s:level(), s:level(-1)) .. ' ' .. #s .. ' ' .. select(2, s:leave())",
     "2 2 2 3 2 1"},
    {"slice range", "local s = require('pb.slice').new('abcdef', 2, 4); return #s .. s:result()",
     "3bcd"},
    {"slice enter range",
     "local s = require('pb.slice').new('abcdef'); s:enter(2, 3); return s:unpack('c', 2)", "bc"},
    {"slice past its end",
     "local s = require('pb.slice').new(pb.pack('s', 'x')); s:enter(); s:unpack('c', 1); "
     "return select(2, pcall(s.unpack, s, 'v'))",
     "slice:unpack: no data for 'v' at 3"},
    {"slice enter without a value",
     "local s = require('pb.slice').new('\\5'); return select(2, pcall(s.enter, s))",
     "slice:enter: no length-delimited value at 1"},
    {"slice levels are bounded",
     "local s = require('pb.slice').new(pb.pack(string.rep('(', 101) .. string.rep(')', 101))); "
     "for i = 1, 100 do s:enter() end; return select(2, pcall(s.enter, s))",
     "slice:enter: levels nest deeper than 100"},
    {"decode into a table",
     "local t = {keep = 1}; local r = pb.decode('game.Unit', pb.encode('game.Unit', {name = 'a'}), "
     "t); "
     "return tostring(r == t) .. t.keep .. t.name",
     "true1a"},
    {"decode a slice",
     "return pb.decode('game.Unit', require('pb.slice').new(pb.encode('game.Unit', {name = "
     "'x'}))).name",
     "x"},
    {"slice name", "return (tostring(require('pb.slice').new('')):match('^pb.Slice: ') ~= nil)",
     "true"},
    {"buffer packs and decodes",
     "local b = require('pb.buffer').new(); b:pack('v', 10):pack('s', 'Ada'); "
     "return pb.decode('game.Unit', b).name .. #b .. ' ' .. b:tohex()",
     "Ada5 0A 03 41 64 61"},
    {"encode into a buffer",
     "local b = require('pb.buffer').new('x'); local same = pb.encode('game.Unit', {name = 'A'}, "
     "b); "
     "return tostring(same == b) .. tostring(b:result() == 'x' .. pb.encode('game.Unit', {name = "
     "'A'}))",
     "truetrue"},
    {"buffer reset and delete",
     "local b = require('pb.buffer').new('abc', 'd'); b:reset('z'); local r = b:result() .. #b; "
     "b:delete(); return r .. #b",
     "z10"},
    {"buffer result range", "return require('pb.buffer').new('abcdef'):result(-2)", "ef"},
    {"conv",
     "local c = require('pb.conv'); return all(c.encode_sint32(-1), c.decode_sint32(1), "
     "c.encode_uint32(-1), c.encode_int32(4294967295), "
     "c.decode_sint64(c.encode_sint64('-9223372036854775808')), c.encode_float(1), "
     "c.decode_float(1065353216), c.decode_double(c.encode_double(-2.5)))",
     "1 -1 4294967295 -1 -9223372036854775808 1065353216 1 -2.5"},
    {"io dump and read",
     "local io = require('pb.io'); assert(io.dump(DIR .. '/x.bin', 'a\\0', 'c')); "
     "local s = io.read(DIR .. '/x.bin'); return #s .. s:sub(3)",
     "3c"},
    {"io read of a missing file",
     "local ok, err = require('pb.io').read(DIR .. '/none'); return tostring(ok) .. ' ' .. "
     "err:sub(#DIR + 2)",
     "nil none: No such file or directory"},
    {"loadfile",
     "assert(require('pb.io').dump(DIR .. '/s.pb', protoc:compile('message F { optional int32 x = "
     "1; }', "
     "'f.proto'))); local old = pb.state(nil); local ok = pb.loadfile(DIR .. '/s.pb'); "
     "local t = pb.type('F'); pb.state(old); return tostring(ok) .. t",
     "true.F"},
    {"loadfile of a missing file",
     "local ok, err = pb.loadfile(DIR .. '/none.pb'); return tostring(ok) .. ' ' .. err:sub(1, 13)",
     "false pb.loadfile: "},
};

// The loadfile row reads its file in an empty state, so finding F there proves that the type came
// from the file.
TEST_F(PbSurfaceTest, CompanionModules) {
    RunCases(MODULES, std::size(MODULES));
}

const Case PROTOC[] = {
    {"syntax error names the place",
     "return select(2, pcall(protoc.load, protoc, 'message {', 'bad.proto'))",
     "protoc: bad.proto:1:9: Expected message name."},
    {"unknown type",
     "return select(2, pcall(protoc.load, protoc, 'syntax = \"proto3\"; message A { B b = 1; }', "
     "'a.proto'))",
     "protoc: a.proto: A.b: \"B\" is not defined."},
    {"import of a loaded file",
     R"(assert(protoc:load('syntax = "proto3"; import "game.proto"; package ext; message Squad { repeated game.Unit units = 1; }', 'squad.proto'))
        return pb.decode('ext.Squad', pb.encode('ext.Squad', {units = {{name = 'a'}, {kind = 'HERO'}}})).units[2].kind)",
     "HERO"},
    {"import not found",
     "return select(2, pcall(protoc.load, protoc, 'import \"missing.proto\";', 'm.proto'))",
     "protoc: cannot find import 'missing.proto'"},
    {"well-known import",
     R"(assert(protoc:load('syntax = "proto3"; import "google/protobuf/timestamp.proto"; message E { google.protobuf.Timestamp at = 1; }', 'e.proto'))
        return pb.decode('E', pb.encode('E', {at = {seconds = 5}})).at.seconds)",
     "5"},
    {"compile with imports",
     R"(assert(protoc:load('import "google/protobuf/descriptor.proto";', 'd.proto'))
        local p = protoc.new(); p.include_imports = true
        local set = pb.decode('google.protobuf.FileDescriptorSet',
          p:compile('syntax = "proto3"; import "game.proto"; message W { game.Unit u = 1; }', 'w.proto'))
        local single = pb.decode('google.protobuf.FileDescriptorSet',
          protoc:compile('syntax = "proto3"; import "game.proto"; message W { game.Unit u = 1; }', 'w.proto'))
        return #set.file .. ' ' .. set.file[1].name .. ' ' .. #single.file .. ' ' .. single.file[1].message_type[1].field[1].type_name)",
     "2 game.proto 1 .game.Unit"},
    {"files and imports on the search path",
     R"(local io = require('pb.io')
        assert(io.dump(DIR .. '/base.proto', 'syntax = "proto3"; package base; message B { int32 v = 1; }'))
        assert(io.dump(DIR .. '/top.proto', 'syntax = "proto3"; import "base.proto"; message T { base.B b = 1; }'))
        local p = protoc.new(); p:addpath(DIR)
        assert(p:loadfile('top.proto'))
        return pb.decode('T', pb.encode('T', {b = {v = 3}})).b.v)",
     "3"},
    {"import cycle",
     R"(local io = require('pb.io')
        assert(io.dump(DIR .. '/c1.proto', 'import "c2.proto";'))
        assert(io.dump(DIR .. '/c2.proto', 'import "c1.proto";'))
        local p = protoc.new(); p:addpath(DIR)
        return select(2, pcall(p.load, p, 'import "c1.proto";', 'c0.proto')))",
     "protoc: import cycle through c1.proto"},
    {"same text again", "return tostring(protoc:load(GAME, 'game.proto'))", "true"},
    {"other text under a loaded name",
     "return select(2, pcall(protoc.load, protoc, 'message Z {}', 'game.proto'))",
     "protoc: a different game.proto is already loaded"},
    {"text without a name",
     "protoc:load('message N1 { optional int32 a = 1; }'); "
     "protoc:load('message N2 { optional int32 a = 1; }'); return pb.type('N1') .. pb.type('N2')",
     ".N1.N2"},
    {"called without self", "return select(2, pcall(protoc.load, 'x'))",
     "protoc.load: call it as a method (protoc:load(...))"},
};

// Several rows rely on SetUp having loaded game.proto under exactly that name: some import it,
// others load the same or a different text under it.
TEST_F(PbSurfaceTest, Protoc) {
    RunCases(PROTOC, std::size(PROTOC));
}

// protoc:compile writes what libprotobuf's own parser and pool make of the text.
TEST_F(PbSurfaceTest, CompileAgreesWithLibprotobuf) {
    // The sets below are taken by position, so game.proto must stay first in this list and
    // config.proto second.
    Testing::PbTestSchema expected{{"game.proto", GAME_PROTO}, {"config.proto", CONFIG_PROTO}};
    // protoc:compile returns a set holding only the compiled file, so the expected schema is split
    // into one set per file before comparing.
    google::protobuf::FileDescriptorSet game;
    *game.add_file() = expected.set.file(0);
    google::protobuf::FileDescriptorSet config;
    *config.add_file() = expected.set.file(1);
    lua_State* L = state.L();
    // The pairs hold pointers, which avoids copying the messages. std::pair deduces const char*
    // for both literals despite their different lengths, and the list needs that common type.
    for (const auto& [code, set] :
         {std::pair{"return protoc.new():compile(GAME, 'game.proto')", &game},
          std::pair{"return protoc.new():compile(CONFIG, 'config.proto')", &config}}) {
        // The = in front of the chunk name makes Lua show it in messages as plain test.
        Script::Binding::LuaRef result = state.DoString(code, "=test");
        result.Push(L);
        // The length has to come from Lua, because serialized messages may contain zero bytes and
        // a C string would stop at the first one.
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        ASSERT_NE(bytes, nullptr) << code;
        // The comparison is byte for byte, so a difference in field order or an extra option fails
        // even where both sides would parse to a similar schema.
        EXPECT_EQ(std::string(bytes, size), set->SerializeAsString()) << code;
        // Popped only now, because the bytes belong to Lua and are sure to stay valid only while
        // the string is on the stack.
        lua_pop(L, 1);
    }
}

}  // namespace
}  // namespace Vorn::Framework::Lua
