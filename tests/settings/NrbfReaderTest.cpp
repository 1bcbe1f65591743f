/*
 * Checks the reader of the NRBF binary format with streams put together in memory by NrbfWriter,
 * plus one truncated fixture file. A table of malformed streams is run through NrbfReader::Read
 * and compared with the exact error text, byte offset included. A second test reads a valid stream
 * with nested arrays, null runs and references and inspects the resulting Document. The last one
 * covers the shortening of class names. Most malformed streams start with the same 17-byte header,
 * so the offsets in the table can be worked out by adding up field sizes from there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NrbfTestUtil.h"
#include "base/Exceptions.h"
#include "settings/nrbf/NrbfReader.h"
#include "settings/nrbf/NrbfWriter.h"

using namespace Vorn;
using namespace Vorn::Core::Nrbf;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A header for root 1 and whatever the row writes after it.
Bytes Stream(const std::function<void(NrbfWriter&)>& body) {
    // The header is one type byte and four 32-bit integers, 17 bytes in all, so the first record
    // written by `body` starts at offset 17.
    NrbfWriter w;
    w.WriteHeader(1);
    body(w);
    return w.TakeBytes();
}

// Ten bytes: the type, a four-byte id, a one-byte length and four characters. After the header it
// ends at offset 27, where the "no message end" row expects the reader to run out of data.
void OneString(NrbfWriter& w) {
    w.WriteObjectString(1, "root");
}

// One row of the table. The error is the full message, so a change in wording or in the reported
// offset fails the row.
struct MalformedCase {
    const char* name;
    Bytes bytes;
    const char* error;
};

std::vector<MalformedCase> MalformedCases() {
    Bytes truncated = NrbfTest::ReadFixture("VornSetting.truncated.nrbf");
    Bytes badVersion = Stream([](NrbfWriter&) {});
    // Offset 9 is the low byte of the major version, after the type byte, the root id and the
    // header id, so the stream now claims version 2.0.
    badVersion[9] = 2;
    Bytes nested = Stream([](NrbfWriter& w) {
        // Each array has a single slot, which the next array fills, so every record goes one level
        // deeper. A record takes nine bytes, and 17 + 65 × 9 = 602 is the start of the
        // sixty-sixth, where the reader gives up.
        for (int i = 1; i <= 70; ++i)
            w.WriteArraySingleObject(i, 1);
    });
    // Offsets point at the field at fault where a value is wrong, such as 22 for a string's length
    // prefix, and at the start of the record where the record as a whole is refused.
    return {
        {"empty input", {}, "NRBF: unexpected end of data at offset 0."},
        {"no serialization header",
         {5, 1, 0, 0, 0},
         "NRBF: the stream does not start with a serialization header at offset 0."},
        {"format version 2.0", badVersion, "NRBF: unsupported format version 2.0 at offset 9."},
        {"header cut short", Bytes{0, 1, 0, 0, 0, 0xFF},
         "NRBF: unexpected end of data at offset 5."},
        {"no message end", Stream(OneString), "NRBF: unexpected end of data at offset 27."},
        {"unknown record type", Stream([](NrbfWriter& w) { w.WriteByte(18); }),
         "NRBF: unknown record type 18 at offset 17."},
        {"remoting record", Stream([](NrbfWriter& w) { w.WriteByte(21); }),
         "NRBF: unsupported record type MethodCall at offset 17."},
        {"second header", Stream([](NrbfWriter& w) { w.WriteHeader(1); }),
         "NRBF: a second serialization header at offset 17."},
        {"null at top level", Stream([](NrbfWriter& w) { w.WriteObjectNull(); }),
         "NRBF: record ObjectNull is not allowed at top level at offset 17."},
        {"string length prefix of six bytes", Stream([](NrbfWriter& w) {
             w.WriteByte(6);
             w.WriteInt32(1);
             // Every byte has its top bit set, meaning that another follows. A 32-bit length needs
             // at most five such bytes, so the prefix can never be valid.
             for (int i = 0; i < 6; ++i)
                 w.WriteByte(0xFF);
         }),
         "NRBF: invalid string length prefix at offset 22."},
        {"string longer than the data", Stream([](NrbfWriter& w) {
             w.WriteByte(6);
             w.WriteInt32(1);
             // The low seven bits come first: 127 + 127 × 128 gives a length of 16383, with a
             // single character behind it. The error names offset 22, where the prefix starts, not
             // the end of the data.
             w.WriteByte(0x80 | 0x7F);
             w.WriteByte(0x7F);
             w.WriteByte('a');
         }),
         "NRBF: unexpected end of data at offset 22."},
        {"string that is not UTF-8",
         Stream([](NrbfWriter& w) { w.WriteObjectString(1, "\xC3\x28"); }),
         "NRBF: invalid UTF-8 in string at offset 22."},
        {"object id 0", Stream([](NrbfWriter& w) { w.WriteObjectString(0, "x"); }),
         "NRBF: invalid object id 0 at offset 17."},
        {"object id defined twice", Stream([](NrbfWriter& w) {
             // The first string occupies offsets 17 to 26, so the duplicate record begins at 27.
             OneString(w);
             w.WriteObjectString(1, "again");
         }),
         "NRBF: object id 1 defined twice at offset 27."},
        {"library defined twice", Stream([](NrbfWriter& w) {
             // A library record with a one-letter name takes seven bytes, which puts the second
             // one at 24.
             w.WriteLibrary(2, "a");
             w.WriteLibrary(2, "b");
         }),
         "NRBF: library id 2 defined twice at offset 24."},
        {"class of an undefined library",
         Stream([](NrbfWriter& w) { w.WriteClassWithMembers(1, "C", {}, false, 7); }),
         "NRBF: library id 7 is not defined at offset 28."},
        {"negative member count", Stream([](NrbfWriter& w) {
             w.WriteByte(2);
             w.WriteInt32(1);
             w.WriteString("C");
             // The count follows the type, the id and the two-byte name: 17 + 1 + 4 + 2 = 24.
             w.WriteInt32(-1);
         }),
         "NRBF: member count -1 is out of range at offset 24."},
        {"member count beyond the data", Stream([](NrbfWriter& w) {
             w.WriteByte(2);
             w.WriteInt32(1);
             w.WriteString("C");
             // A positive count that the few remaining bytes could not hold. It has to be rejected
             // before the reader reserves space for that many members.
             w.WriteInt32(0x7FFFFFFF);
         }),
         "NRBF: member count 2147483647 is out of range at offset 24."},
        {"unknown member type", Stream([](NrbfWriter& w) {
             w.WriteByte(4);
             w.WriteInt32(1);
             w.WriteString("C");
             w.WriteInt32(1);
             w.WriteString("m");
             // The type byte comes after the member names, at 24 + 4 + 2 = 30.
             w.WriteByte(9);
         }),
         "NRBF: unknown binary type 9 at offset 30."},
        {"unknown primitive type", Stream([](NrbfWriter& w) {
             // The binary type at offset 30 is valid; the primitive type that follows it at 31 is
             // not.
             w.WriteClassWithMembersAndTypes(
                 1, "C", {"m"}, {{BinaryType::Primitive, PrimitiveType(4), {}, 0}}, true, 0);
         }),
         "NRBF: unknown primitive type 4 at offset 31."},
        {"string as a member's primitive type", Stream([](NrbfWriter& w) {
             // String does exist in the enumeration, but the reader does not accept it as the
             // primitive type of a member.
             w.WriteClassWithMembersAndTypes(
                 1, "C", {"m"}, {{BinaryType::Primitive, PrimitiveType::String, {}, 0}}, true, 0);
         }),
         "NRBF: unknown primitive type 18 at offset 31."},
        {"class metadata never defined", Stream([](NrbfWriter& w) { w.WriteClassWithId(1, 9); }),
         "NRBF: class metadata id 9 is not defined at offset 22."},
        {"reference that never resolves", Stream([](NrbfWriter& w) {
             // The class record ends at 30, where the reference sits. A reference may point
             // forward, so the error can be raised only once the message end has been reached, yet
             // it reports the reference's own offset.
             w.WriteClassWithMembers(1, "C", {"m"}, true, 0);
             w.WriteMemberReference(5);
             w.WriteMessageEnd();
         }),
         "NRBF: reference to undefined object id 5 at offset 30."},
        {"root never defined",
         [] {
             // Built without Stream because the header has to name root 2 while the only object is
             // 1. Offset 1 is the root id field in the header.
             NrbfWriter w;
             w.WriteHeader(2);
             OneString(w);
             w.WriteMessageEnd();
             return w.TakeBytes();
         }(),
         "NRBF: root object id 2 is not defined at offset 1."},
        {"negative array length", Stream([](NrbfWriter& w) { w.WriteArraySingleString(1, -5); }),
         "NRBF: array length -5 is out of range at offset 22."},
        {"array too long for the element budget",
         Stream([](NrbfWriter& w) { w.WriteArraySingleString(1, 0x7FFFFFFF); }),
         "NRBF: more than 262144 array elements at offset 17."},
        {"primitive array longer than the data",
         Stream([](NrbfWriter& w) { w.WriteArraySinglePrimitive(1, 1000, PrimitiveType::Int32); }),
         "NRBF: unexpected end of data at offset 27."},
        {"null run past the array's end", Stream([](NrbfWriter& w) {
             // The array header takes nine bytes, so the null run starts at 26, with both slots
             // still open.
             w.WriteArraySingleObject(1, 2);
             w.WriteNullSlots(3);
         }),
         "NRBF: null run of 3 exceeds the 2 array slots left at offset 26."},
        {"null run as a member", Stream([](NrbfWriter& w) {
             // A run of nulls fills array slots; a class member takes exactly one value, so even a
             // run is refused here by its record type.
             w.WriteClassWithMembers(1, "C", {"m"}, true, 0);
             w.WriteNullSlots(2);
         }),
         "NRBF: record ObjectNullMultiple256 is not allowed here at offset 30."},
        {"message end as a member", Stream([](NrbfWriter& w) {
             w.WriteClassWithMembers(1, "C", {"m"}, true, 0);
             w.WriteMessageEnd();
         }),
         "NRBF: record MessageEnd is not allowed here at offset 30."},
        {"array of rank 0", Stream([](NrbfWriter& w) {
             w.WriteByte(7);
             w.WriteInt32(1);
             // An array type byte comes before the rank, which places the rank at 17 + 1 + 4 + 1 =
             // 23.
             w.WriteByte(0);
             w.WriteInt32(0);
         }),
         "NRBF: array rank 0 is out of range at offset 23."},
        {"nesting beyond the depth limit", nested,
         "NRBF: nesting deeper than 64 records at offset 602."},
        {"the first half of a setting file", truncated,
         "NRBF: unexpected end of data at offset 767."},
    };
}

}  // namespace

TEST(NrbfReader, MalformedInputsFailWithExactErrors) {
    for (const auto& c : MalformedCases()) {
        // Adds the row's name to a failure, as all rows share the same assertions.
        SCOPED_TRACE(c.name);
        try {
            NrbfReader::Read(c.bytes);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const FormatException& e) {
            // Only FormatException is caught; any other exception type escapes and fails the test.
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(NrbfReader, ReadsEveryRecordKindAndIgnoresTrailingBytes) {
    Bytes bytes = Stream([](NrbfWriter& w) {
        // The values have to follow in the order of the member names, since the stream carries no
        // names next to them. The reader knows from the types given here how to decode the bare
        // primitives.
        w.WriteClassWithMembersAndTypes(1, "C",
                                        {"flag", "ch", "money", "when", "list", "grid", "nums"},
                                        {{BinaryType::Primitive, PrimitiveType::Boolean, {}, 0},
                                         {BinaryType::Primitive, PrimitiveType::Char, {}, 0},
                                         {BinaryType::Primitive, PrimitiveType::Decimal, {}, 0},
                                         {BinaryType::Primitive, PrimitiveType::DateTime, {}, 0},
                                         {BinaryType::ObjectArray, {}, {}, 0},
                                         {BinaryType::Object, {}, {}, 0},
                                         {BinaryType::PrimitiveArray, PrimitiveType::Int16, {}, 0}},
                                        true, 0);
        w.WritePrimitive(PrimitiveType::Boolean, true);
        w.WritePrimitive(PrimitiveType::Char, std::string("中"));
        w.WritePrimitive(PrimitiveType::Decimal, std::string("1.50"));
        w.WritePrimitive(PrimitiveType::DateTime, std::int64_t{42});
        // Array 2 has two slots: a number that carries its own type, because the slots are
        // declared as objects, and a null.
        w.WriteArraySingleObject(2, 2);
        w.WriteMemberPrimitiveTyped(PrimitiveType::UInt64, std::uint64_t{7});
        w.WriteObjectNull();
        // A 2 x 2 rectangular array of strings.
        w.WriteByte(7);
        // Written field by field: object id 3, array type 2, rank 2, the two lengths and the
        // element type.
        w.WriteInt32(3);
        w.WriteByte(2);
        w.WriteInt32(2);
        w.WriteInt32(2);
        w.WriteInt32(2);
        w.WriteByte(static_cast<std::uint8_t>(BinaryType::String));
        w.WriteObjectString(4, "a");
        // Covers slots 1 and 2 of the four, leaving the last for the reference back to string 4.
        w.WriteNullSlots(2);
        w.WriteMemberReference(4);
        w.WriteArraySinglePrimitive(5, 2, PrimitiveType::Int16);
        w.WritePrimitive(PrimitiveType::Int16, std::int64_t{-3});
        w.WritePrimitive(PrimitiveType::Int16, std::int64_t{9});
        w.WriteMessageEnd();
        // Read must stop at the message end, or this byte would be reported as an unknown record.
        w.WriteByte(0xEE);  // after the end: not ours to read
    });
    Document doc = NrbfReader::Read(bytes);
    const Object& root = doc.Root();
    EXPECT_EQ(std::get<bool>(Document::Member(root, "flag")->primitive), true);
    EXPECT_EQ(std::get<std::string>(Document::Member(root, "ch")->primitive), "中");
    EXPECT_EQ(std::get<std::string>(Document::Member(root, "money")->primitive), "1.50");
    EXPECT_EQ(std::get<std::int64_t>(Document::Member(root, "when")->primitive), 42);
    const Object* list = doc.Resolve(*Document::Member(root, "list"));
    ASSERT_NE(list, nullptr);
    // Unsigned values are kept in a separate variant alternative; asking for std::int64_t here
    // would throw.
    EXPECT_EQ(std::get<std::uint64_t>(list->values[0].primitive), 7u);
    const Object* grid = doc.Resolve(*Document::Member(root, "grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->lengths, (std::vector<std::int32_t>{2, 2}));
    // The null run is expanded, so 2 x 2 gives four values: "a", null, null and the reference.
    ASSERT_EQ(grid->values.size(), 4u);
    EXPECT_TRUE(grid->values[1].IsNull());
    EXPECT_EQ(doc.Resolve(grid->values[3])->string, "a");
    const Object* nums = doc.Resolve(*Document::Member(root, "nums"));
    // 16-bit values are widened to std::int64_t with their sign kept.
    EXPECT_EQ(std::get<std::int64_t>(nums->values[0].primitive), -3);
}

TEST(NrbfReader, ShortClassNameDropsNamespaceAndGenericArguments) {
    struct Row {
        const char* full;
        const char* expected;
    };
    const Row rows[] = {
        {"Vorn.Core.ObservableList`1[[System.String, mscorlib, Version=4.0.0.0]]",
         "ObservableList"},
        {"VornSetting", "VornSetting"},
        {"A.B.C.VFileSetting", "VFileSetting"},
        {"System.Collections.Generic.List`1[[System.String]]", "List"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShortClassName(row.full), row.expected) << row.full;
}
