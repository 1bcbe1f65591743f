/*
 * Compares the pb module with libprotobuf, which serves as the reference for the same schema.
 * Messages written in protobuf's text format are serialized by libprotobuf and set against what pb
 * makes of an equivalent Lua table, and libprotobuf's bytes are sent through pb.decode and
 * pb.encode. Two further tests cover fields the decoding type does not know and the limit on
 * nesting. The fixture loads one schema into both sides, so a difference points to the encoding
 * and not to the definitions.
 */
#include <gtest/gtest.h>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "PbTestSchema.h"
#include "ScriptHarness.h"
#include "script/modules/NativeModules.h"

namespace Vorn::Framework::Lua {
namespace {

namespace pb = google::protobuf;
using Script::Binding::LuaState;
using Script::Binding::Testing::Eval;
using Testing::PbTestSchema;

// Numeric repeated fields are packed by default in proto3, so the fields marked packed = false
// cover the other wire form. Node contains itself directly and through a list, and Tree does so
// through a map, which the nesting test relies on.
const char* const ROUND_TRIP_PROTO = R"(
syntax = "proto3";
package rt;
enum Color { RED = 0; GREEN = 1; BLUE = 2; }
message Scalars {
  double d = 1; float f = 2; int32 i32 = 3; int64 i64 = 4; uint32 u32 = 5; uint64 u64 = 6;
  sint32 s32 = 7; sint64 s64 = 8; fixed32 f32 = 9; fixed64 f64 = 10; sfixed32 sf32 = 11;
  sfixed64 sf64 = 12; bool b = 13; string s = 14; bytes by = 15; Color c = 16;
}
message Repeated {
  repeated int32 packed_i32 = 1;
  repeated int32 plain_i32 = 2 [packed = false];
  repeated double packed_d = 3;
  repeated sint64 packed_s64 = 4;
  repeated fixed32 plain_f32 = 5 [packed = false];
  repeated string names = 6;
  repeated Color colors = 7;
  repeated Scalars items = 8;
  repeated bool flags = 9 [packed = false];
}
message Maps {
  map<string, int32> counts = 1;
  map<int64, string> names = 2;
  map<string, Scalars> items = 3;
  map<bool, Color> flags = 4;
}
message Choice {
  oneof pick { int32 number = 1; string text = 2; Scalars detail = 3; }
  string tail = 4;
}
message Node { string name = 1; Node child = 2; repeated Node children = 3; }
message Tree { map<string, Tree> kids = 1; }
)";

// Old and New agree on field 1, so bytes of a New can be read as an Old, with the remaining fields
// unknown. The file is proto2 because proto3 has no groups.
const char* const LEGACY_PROTO = R"(
syntax = "proto2";
package legacy;
message Old { optional int32 id = 1; }
message New {
  optional int32 id = 1;
  optional string extra = 2;
  repeated fixed64 more = 3;
  optional group Part = 4 { optional sint32 x = 5; }
  optional New next = 6;
}
)";

class PbRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenNativeModules(state);
        state.SetGlobal("schema", Script::Binding::ByteString(schema.SetBytes()));
        // The types must be registered before a test body runs; a fatal failure here makes gtest
        // skip the body.
        ASSERT_EQ(Eval(state, "return pb.load(schema)"), "true");
    }

    // The bytes the chunk returns, or "error: ..." when it raises.
    std::string Bytes(const std::string& code) {
        try {
            // The leading = makes Lua use the chunk name as it stands in messages, without quoting
            // it as source text.
            Script::Binding::LuaRef result = state.DoString(code, "=test");
            lua_State* L = state.L();
            result.Push(L);
            std::size_t size = 0;
            // The explicit size keeps zero bytes, which are common in encoded messages and would
            // end a plain C string early.
            const char* bytes = lua_tolstring(L, -1, &size);
            // The copy is made before the pop, since Lua guarantees the pointer only while the
            // value is on the stack. It is null if the chunk returned neither a string nor a
            // number.
            std::string text = bytes ? std::string(bytes, size) : "(not a string)";
            lua_pop(L, 1);
            return text;
        } catch (const Script::Binding::LuaException& error) {
            // Errors become ordinary text, so a test can compare a failure in the same way as
            // encoded bytes.
            return "error: " + error.Message();
        }
    }

    std::unique_ptr<pb::Message> FromText(const std::string& type, const std::string& text) {
        std::unique_ptr<pb::Message> message = schema.New(type);
        // A typing error in a row's text is reported here, so that it is not mistaken for a
        // difference in encoding.
        EXPECT_TRUE(pb::TextFormat::ParseFromString(text, message.get())) << text;
        return message;
    }

    PbTestSchema schema{{"rt.proto", ROUND_TRIP_PROTO}, {"legacy.proto", LEGACY_PROTO}};
    LuaState state;
};

// `table` and `text` describe one message twice and must be changed together.
struct RoundTrip {
    const char* name;
    const char* type;
    const char* table;  // Lua expression
    const char* text;   // the same message in protobuf's text format
    bool orderFree;     // maps: the byte order of entries is not fixed
};

// Lua escapes are decimal and text format escapes octal, so \195\169 and \303\251 are the same two
// bytes. 64-bit extremes are given as text because a double is exact only up to 2^53. A negative
// int32 is extended to 64 bits, which at 7 bits per byte takes ten bytes. Plain proto3 fields
// holding their default are left out, so that row's text is empty, but a oneof member is written
// even when it is 0, because it records which member was chosen. The group is the key `part` in
// Lua and `Part` in text format.
const RoundTrip ROUND_TRIPS[] = {
    {"every scalar", "rt.Scalars",
     R"({d = 1.5, f = 0.25, i32 = -7, i64 = -8, u32 = 4000000000, u64 = 9, s32 = -9, s64 = -10,
         f32 = 11, f64 = 12, sf32 = -13, sf64 = -14, b = true, s = 'h\195\169', by = '\0\1\255',
         c = 'BLUE'})",
     R"(d: 1.5 f: 0.25 i32: -7 i64: -8 u32: 4000000000 u64: 9 s32: -9 s64: -10 f32: 11 f64: 12
        sf32: -13 sf64: -14 b: true s: "h\303\251" by: "\000\001\377" c: BLUE)",
     false},
    {"32-bit extremes", "rt.Scalars",
     "{i32 = -2147483648, u32 = 4294967295, s32 = 2147483647, f32 = 4294967295, sf32 = "
     "-2147483648}",
     "i32: -2147483648 u32: 4294967295 s32: 2147483647 f32: 4294967295 sf32: -2147483648", false},
    {"64-bit extremes as text", "rt.Scalars",
     R"({i64 = '-9223372036854775808', u64 = '18446744073709551615', s64 = '9223372036854775807',
         f64 = '18446744073709551615', sf64 = '-9223372036854775808'})",
     "i64: -9223372036854775808 u64: 18446744073709551615 s64: 9223372036854775807 "
     "f64: 18446744073709551615 sf64: -9223372036854775808",
     false},
    {"64-bit as numbers", "rt.Scalars", "{i64 = 9007199254740992, u64 = 4294967296, s64 = -1}",
     "i64: 9007199254740992 u64: 4294967296 s64: -1", false},
    {"64-bit in hex text", "rt.Scalars", "{u64 = '0xffffffffffffffff'}",
     "u64: 18446744073709551615", false},
    {"negative int32 takes ten bytes", "rt.Scalars", "{i32 = -1}", "i32: -1", false},
    {"enum by number", "rt.Scalars", "{c = 2}", "c: BLUE", false},
    {"infinities", "rt.Scalars", "{d = 1/0, f = -1/0}", "d: inf f: -inf", false},
    {"defaults are not written", "rt.Scalars", "{i32 = 0, s = '', b = false, c = 'RED'}", "",
     false},
    {"empty message", "rt.Scalars", "{}", "", false},
    {"packed and unpacked repeated", "rt.Repeated",
     R"({packed_i32 = {1, -2, 300}, plain_i32 = {4, -5}, packed_d = {0.5, 2},
         packed_s64 = {'-9223372036854775808', 7}, plain_f32 = {1, 4294967295},
         flags = {true, false, true}})",
     R"(packed_i32: [1, -2, 300] plain_i32: [4, -5] packed_d: [0.5, 2]
        packed_s64: [-9223372036854775808, 7] plain_f32: [1, 4294967295] flags: [true, false, true])",
     false},
    {"repeated strings, enums and messages", "rt.Repeated",
     "{names = {'a', '', 'c'}, colors = {'GREEN', 2, 0}, items = {{i32 = 1}, {}, {s = 'x'}}}",
     R"(names: ["a", "", "c"] colors: [GREEN, BLUE, RED] items { i32: 1 } items { } items { s: "x" })",
     false},
    {"maps", "rt.Maps",
     R"({counts = {a = 1, b = -2}, names = {[5] = 'five', ['-9223372036854775808'] = 'min'},
         items = {k = {s = 'v', c = 'GREEN'}}, flags = {[true] = 'BLUE', [false] = 1}})",
     R"(counts { key: "a" value: 1 } counts { key: "b" value: -2 }
        names { key: 5 value: "five" } names { key: -9223372036854775808 value: "min" }
        items { key: "k" value { s: "v" c: GREEN } }
        flags { key: true value: BLUE } flags { key: false value: GREEN })",
     true},
    {"oneof number", "rt.Choice", "{number = 0, tail = 't'}", "number: 0 tail: \"t\"", false},
    {"oneof text", "rt.Choice", "{text = ''}", "text: \"\"", false},
    {"oneof message", "rt.Choice", "{detail = {b = true}}", "detail { b: true }", false},
    {"nested messages", "rt.Node",
     "{name = 'a', child = {name = 'b', child = {name = 'c', child = {}}}}",
     R"(name: "a" child { name: "b" child { name: "c" child { } } })", false},
    {"recursive repeated messages", "rt.Node",
     "{children = {{name = 'x', children = {{name = 'y'}}}, {child = {name = 'z'}}}}",
     R"(children { name: "x" children { name: "y" } } children { child { name: "z" } })", false},
    {"proto2 groups", "legacy.New", "{id = 1, part = {x = -3}, more = {1, 2}}",
     "id: 1 more: [1, 2] Part { x: -3 }", false},
};

// The table pb encodes gives libprotobuf's message for the text (byte for
// byte where the order is fixed), and libprotobuf's bytes come back
// unchanged through pb.decode and pb.encode.
TEST_F(PbRoundTripTest, AgreesWithLibprotobufsEncoder) {
    for (const RoundTrip& row : ROUND_TRIPS) {
        SCOPED_TRACE(row.name);
        // The expected bytes come from libprotobuf at run time, so the table holds no hand-made
        // wire data.
        std::unique_ptr<pb::Message> expected = FromText(row.type, row.text);
        std::string expectedBytes = expected->SerializeAsString();

        std::string encoded =
            Bytes(std::string("return pb.encode('") + row.type + "', " + row.table + ")");
        // Map entries may be written in either order, so for those rows only the parsed messages
        // are compared.
        if (!row.orderFree) {
            EXPECT_EQ(encoded, expectedBytes);
        }
        std::unique_ptr<pb::Message> parsed = schema.New(row.type);
        // This ends the whole test and not just the row, since a message that failed to parse is
        // no use for the comparison.
        ASSERT_TRUE(parsed->ParseFromString(encoded)) << encoded;
        EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*parsed, *expected))
            << parsed->DebugString();

        // Now the other direction: the input is libprotobuf's encoding and not pb's own, so a
        // mistake that pb.encode and pb.decode share cannot cancel itself out.
        state.SetGlobal("bytes", Script::Binding::ByteString(expectedBytes));
        std::string again = Bytes(std::string("return pb.encode('") + row.type + "', pb.decode('" +
                                  row.type + "', bytes))");
        std::unique_ptr<pb::Message> reparsed = schema.New(row.type);
        ASSERT_TRUE(reparsed->ParseFromString(again)) << again;
        EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*reparsed, *expected))
            << reparsed->DebugString();
        // The rows share one state, so a value left on the stack is caught at the row that left
        // it.
        EXPECT_EQ(lua_gettop(state.L()), 0);
    }
}

// Bytes written by a newer schema keep the fields an older one lacks, at
// every level, through pb.decode and pb.encode with the older type.
TEST_F(PbRoundTripTest, UnknownFieldsAreKept) {
    std::unique_ptr<pb::Message> newer =
        FromText("legacy.New",
                 R"(id: 1 extra: "kept" more: [7, 8] Part { x: -3 } next { id: 2 extra: "deep" })");
    // Old knows only `id`; decoded as New itself nothing is unknown: both keep all.
    for (const char* type : {"legacy.Old", "legacy.New"}) {
        SCOPED_TRACE(type);
        // For Old, the field `next` is unknown as a whole, so its inner `extra` must survive
        // inside the kept bytes.
        state.SetGlobal("bytes", Script::Binding::ByteString(newer->SerializeAsString()));
        std::string again = Bytes(std::string("local t = pb.decode('") + type +
                                  "', bytes); return pb.encode('" + type + "', t)");
        // The result is read as New in both rounds, since with Old libprotobuf would treat the
        // extra fields as unknown too.
        std::unique_ptr<pb::Message> reparsed = schema.New("legacy.New");
        ASSERT_TRUE(reparsed->ParseFromString(again));
        EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*reparsed, *newer))
            << reparsed->DebugString();
    }
    // `bytes` still holds the message from the loop. The pairs loop finds one key, `id`, so the
    // kept fields must not show up as entries of the decoded table.
    EXPECT_EQ(Eval(state,
                   "local t = pb.decode('legacy.Old', bytes); local n = 0; "
                   "for k in pairs(t) do n = n + 1 end; return n .. ' ' .. t.id"),
              "1 1");
}

// Wire bytes of `levels` Nodes, each the child of the one before.
std::string NestedNodes(int levels) {
    // The bytes grow from the innermost node outward, because a length can be written only when
    // its content is known: one level is 12 00 in hex, and two levels are 12 02 12 00.
    std::string bytes;
    for (int i = 0; i < levels; ++i) {
        std::string outer;
        // The tag is the field number times 8 plus the wire type: 2 * 8 + 2 = 0x12.
        outer.push_back(0x12);  // field 2 (child), length-delimited
        std::size_t size = bytes.size();
        // Lengths are varints, seven bits per byte with the low group first and the high bit set
        // while more follow. A size of 128 gives 80 01 in hex.
        while (size >= 0x80) {
            outer.push_back(static_cast<char>((size & 0x7f) | 0x80));
            size >>= 7;
        }
        outer.push_back(static_cast<char>(size));
        bytes = outer + bytes;
    }
    return bytes;
}

// A chunk building a chain of `levels` nested child tables below the top one.
std::string NestedTables(int levels) {
    // `t` walks down to the newest table while `top` stays at the root. The chunk has no return,
    // so the caller appends one that uses `top`.
    return "local top = {}; local t = top; for i = 1, " + std::to_string(levels) +
           " do t.child = {}; t = t.child end; ";
}

TEST_F(PbRoundTripTest, NestingStopsAtLibprotobufsLimit) {
    // libprotobuf parses messages nested 100 levels below the top one, not 101.
    std::unique_ptr<pb::Message> node = schema.New("rt.Node");
    // These two checks confirm the limit in the linked libprotobuf first, so the pb checks below
    // are measured against its real behaviour.
    ASSERT_TRUE(node->ParseFromString(NestedNodes(100)));
    ASSERT_FALSE(node->ParseFromString(NestedNodes(101)));

    const std::string tooDeep = "error: pb.encode: Node: messages nested deeper than 100 levels";
    // 100 tables below the top one must still encode, and to the very bytes the helper builds.
    EXPECT_EQ(Bytes(NestedTables(100) + "return pb.encode('rt.Node', top)"), NestedNodes(100));
    EXPECT_EQ(Bytes(NestedTables(101) + "return pb.encode('rt.Node', top)"), tooDeep);
    // A table that contains itself has no end, so the depth limit is what stops the encoder. The
    // next line does the same through the repeated field.
    EXPECT_EQ(Bytes("local t = {}; t.child = t; return pb.encode('rt.Node', t)"), tooDeep);
    EXPECT_EQ(Bytes("local t = {}; t.children = {t}; return pb.encode('rt.Node', t)"), tooDeep);

    // A map entry is a message level of its own, for libprotobuf as for pb.
    std::string trees =
        "local top = {}; local t = top; for i = 1, LEVELS do local k = {}; "
        "t.kids = {k = k}; t = k end; return pb.encode('rt.Tree', top)";
    // LEVELS is a global set by the text put in front. Each step costs two levels, the map entry
    // and the Tree inside it: 50 steps make 100 and pass, while 51 make 102 and fail.
    std::string fifty = Bytes("LEVELS = 50; " + trees);
    std::unique_ptr<pb::Message> tree = schema.New("rt.Tree");
    EXPECT_TRUE(tree->ParseFromString(fifty));
    EXPECT_EQ(Bytes("LEVELS = 51; " + trees),
              "error: pb.encode: Tree: messages nested deeper than 100 levels");

    state.SetGlobal("ok", Script::Binding::ByteString(NestedNodes(100)));
    state.SetGlobal("deep", Script::Binding::ByteString(NestedNodes(101)));
    // Following `child` down to nil counts the decoded levels, so a chain cut short without an
    // error would be noticed.
    EXPECT_EQ(Eval(state,
                   "local t = pb.decode('rt.Node', ok); local n = 0; "
                   "while t.child do t = t.child; n = n + 1 end; return n"),
              "100");
    EXPECT_EQ(Eval(state, "return select(2, pcall(pb.decode, 'rt.Node', deep))"),
              "pb.decode: Node: messages nested deeper than 100 levels");
    // With the last byte gone, the outer length promises more than is there. That must be reported
    // as malformed and not as nested too deep.
    EXPECT_EQ(Eval(state, "return select(2, pcall(pb.decode, 'rt.Node', ok:sub(1, -2)))"),
              "pb.decode: malformed Node");
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

}  // namespace
}  // namespace Vorn::Framework::Lua
