/*
 * Checks the binary form of the settings in both directions. Fixtures from the platform's
 * formatter are decoded and written again, and the result must have the same records. Records with
 * awkward lists go through a write and a read. Streams built by hand with NrbfWriter cover layouts
 * that the fixtures lack, both acceptable and malformed. In those the calls are the file: each one
 * appends a record or value, so member values must follow in the order in which the class record
 * declares its names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NrbfTestUtil.h"
#include "base/Exceptions.h"
#include "settings/SettingSerializer.h"
#include "settings/nrbf/NrbfWriter.h"

using namespace Vorn;
using namespace Vorn::Core;
using namespace Vorn::Core::Nrbf;
using NrbfTest::Describe;
using NrbfTest::ReadFixture;

namespace {

using Items = std::vector<std::optional<std::string>>;

// When expected is set, the two error fields are not looked at; when it is absent, both must
// match.
struct FixtureCase {
    const char* file;
    std::optional<SettingData> expected;  // absent: the read fails
    const char* errorKind;
    const char* error;
};

VornSettingData FullVornSetting() {
    VornSettingData d;
    d.luaSearchPaths = Items{"Game/Lua/?.lua", "Game/Lua/UI/?.lua", "Game/Lua/中文/?.lua"};
    d.luaEncrypt = 2;
    d.luaConfigPath = "Game/Config/?.lua";
    d.luaThriftPath = "Game/Thrift/?.lua";
    // This list is stored data of its own and is not derived on reading, which is why it may hold
    // two folders beside three search paths.
    d.allSearchPaths = Items{"Game/Lua", "Game/Lua/UI"};
    return d;
}

// The casts look at the dynamic type, so a subclass counts as its base. A kind that is not listed
// comes out as "other" and fails the comparison with a readable text.
std::string ErrorKind(const std::exception& e) {
    if (dynamic_cast<const InvalidCastException*>(&e))
        return "InvalidCastException";
    if (dynamic_cast<const FormatException*>(&e))
        return "FormatException";
    return "other";
}

}  // namespace

TEST(SettingSerializer, ReadsEveryFixtureAsItsToolWroteIt) {
    VornSettingData empty;
    // An empty list and an absent one are different values: the "empty" fixture must give the
    // first, "nolist" the second.
    empty.luaSearchPaths = Items{};
    VFileSettingData files;
    files.includeBuildPaths = Items{"Assets/Game", "Assets/Game/UI"};
    files.excludeBuildPaths = Items{"Assets/Editor"};
    const FixtureCase cases[] = {
        {"VornSetting.empty.nrbf", SettingData{empty}, "", ""},
        {"VornSetting.nolist.nrbf", SettingData{VornSettingData{}}, "", ""},
        {"VornSetting.full.nrbf", SettingData{FullVornSetting()}, "", ""},
        {"VFileSetting.full.nrbf", SettingData{files}, "", ""},
        {"NotASetting.nrbf", std::nullopt, "InvalidCastException",
         "Unable to cast object of type 'System.Collections.Generic.List`1[[System.String, "
         "mscorlib, "
         "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]' to type "
         "'Vorn.Core.ISetting'."},
        {"VornSetting.truncated.nrbf", std::nullopt, "FormatException",
         "NRBF: unexpected end of data at offset 767."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = ReadFixture(c.file);
        if (c.expected) {
            EXPECT_EQ(SettingSerializer::Read(bytes), *c.expected);
            continue;
        }
        try {
            SettingSerializer::Read(bytes);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(ErrorKind(e), c.errorKind);
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(SettingSerializer, RecordOfTheWrongTypeIsACastError) {
    auto files = ReadFixture("VFileSetting.full.nrbf");
    // The general reader and the typed one must agree on the same bytes.
    EXPECT_EQ(std::get<VFileSettingData>(SettingSerializer::Read(files)),
              SettingSerializer::ReadVFileSetting(files));
    try {
        SettingSerializer::ReadVornSetting(files);
        ADD_FAILURE() << "no error";
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(),
                     "Unable to cast object of type 'Vorn.Core.VFileSetting' to type "
                     "'Vorn.Core.VornSetting'.");
    }
}

// The platform's formatter wrote the fixtures; ours must lay out the same records
// (types, ids, libraries, member order, array capacities) so that its reader
// takes our files.
TEST(SettingSerializer, WritesTheRecordsThePlatformFormatterWrites) {
    for (const char* file : {"VornSetting.empty.nrbf", "VornSetting.nolist.nrbf",
                             "VornSetting.full.nrbf", "VFileSetting.full.nrbf"}) {
        SCOPED_TRACE(file);
        auto original = ReadFixture(file);
        auto written = SettingSerializer::Write(SettingSerializer::Read(original));
        // The bytes are not compared directly, because a list's `_version` counter may differ.
        // Equal size together with equal Describe text, offsets included, stands in for that.
        EXPECT_EQ(written.size(), original.size());
        EXPECT_EQ(Describe(written), Describe(original));
    }
}

TEST(SettingSerializer, RoundTripsEveryListShape) {
    // A .NET list grows through capacities of 4, 8 and 16, so nine items sit in a 16-slot array.
    // The unused slots must not come back as items.
    Items many;
    for (int i = 0; i < 9; ++i)
        many.push_back("p" + std::to_string(i));
    // After the entry at index 1 there are 297 nulls in a row, more than a one-byte run count can
    // hold. The empty string at the end must not turn into one more null.
    Items holes(300, std::nullopt);
    holes[1] = "one";
    holes[299] = "";
    struct Row {
        const char* name;
        SettingData data;
    };
    VornSettingData manyPaths;
    manyPaths.luaSearchPaths = many;
    manyPaths.allSearchPaths = Items{};
    VornSettingData withHoles;
    withHoles.luaSearchPaths = holes;
    withHoles.luaConfigPath = "";
    // The value is carried as a plain integer, so 7 must come back as 7 without a check against
    // known values.
    withHoles.luaEncrypt = 7;
    VFileSettingData oneList;
    oneList.excludeBuildPaths = Items{std::nullopt, "Assets/中文"};
    const Row rows[] = {
        {"defaults", VornSettingData{}},
        {"full", FullVornSetting()},
        {"more items than the first capacity", manyPaths},
        {"absent entries and a long null run", withHoles},
        {"only the second list", oneList},
        {"no lists", VFileSettingData{}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto bytes = SettingSerializer::Write(row.data);
        EXPECT_EQ(SettingSerializer::Read(bytes), row.data);
    }
}

namespace {

// A VornSetting written the way other tooling may: its own namespace and library,
// a member we do not know, callbacks serialized on the observers, the enumeration
// as a bare integer and the library record placed inline.
std::vector<std::uint8_t> ForeignVornSetting() {
    NrbfWriter w;
    // Object 1 is the root, the record that the reader starts from.
    w.WriteHeader(1);
    w.WriteLibrary(3, "Assembly-CSharp, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null");
    w.WriteClassWithMembersAndTypes(
        1, "Game.Settings.VornSetting",
        {"extra", "_luaSearchPaths", "luaEncrypt", "_luaConfigPath"},
        {{BinaryType::Primitive, PrimitiveType::Double, {}, 0},
         {BinaryType::Class, {}, "Game.Settings.ObservableList`1[[System.String]]", 3},
         {BinaryType::Primitive, PrimitiveType::Int32, {}, 0},
         {BinaryType::Object, {}, {}, 0}},
        false, 3);
    w.WritePrimitive(PrimitiveType::Double, 2.5);
    // A forward reference: object 4 is written only after the root is complete, so the reader can
    // resolve it no earlier than that.
    w.WriteMemberReference(4);
    // The class record declared this member as Int32, so the bare value follows. Members of
    // untyped classes further down need records that carry their own type.
    w.WritePrimitive(PrimitiveType::Int32, std::int64_t{2});
    w.WriteObjectString(5, "Cfg/?.lua");
    // The observable list, untyped, with a delegate holder on onChanged.
    w.WriteClassWithMembers(
        4, "Game.Settings.ObservableList`1[[System.String]]",
        {"_list", "onChanged", "onCleared", "onAdded", "onRemoved", "onReplaced", "_note"}, false,
        3);
    // The items are in array 6, which comes last, after the whole callback graph.
    w.WriteMemberReference(6);
    // This is the value of onChanged, written inline: holder 7 contains entry 8 for Delegate and
    // object 12 for method0, each followed at once by its own members.
    w.WriteClassWithMembersAndTypes(
        7, "System.DelegateSerializationHolder", {"Delegate", "method0"},
        {{BinaryType::SystemClass, {}, "System.DelegateSerializationHolder+DelegateEntry", 0},
         {BinaryType::SystemClass, {}, "System.Reflection.MemberInfoSerializationHolder", 0}},
        true, 0);
    w.WriteClassWithMembersAndTypes(8, "System.DelegateSerializationHolder+DelegateEntry",
                                    {"type", "assembly", "target", "methodName"},
                                    {{BinaryType::String, {}, {}, 0},
                                     {BinaryType::String, {}, {}, 0},
                                     {BinaryType::Object, {}, {}, 0},
                                     {BinaryType::String, {}, {}, 0}},
                                    true, 0);
    w.WriteObjectString(9, "System.Action");
    w.WriteObjectString(10, "mscorlib");
    // This closes a cycle, 1 to 4 to 7 to 8 and back to 1, which a reader must not follow without
    // end.
    w.WriteMemberReference(1);  // the target is the record itself
    w.WriteObjectString(11, "<Initialize>b__0");
    w.WriteClassWithMembers(12, "System.Reflection.MemberInfoSerializationHolder",
                            {"Name", "Signature"}, true, 0);
    w.WriteMemberReference(11);
    w.WriteMemberPrimitiveTyped(PrimitiveType::Int32, std::int64_t{3});
    // The four nulls fill onCleared, onAdded, onRemoved and onReplaced, in that order; one too few
    // would shift the value of `_note`.
    w.WriteObjectNull();
    w.WriteObjectNull();
    w.WriteObjectNull();
    w.WriteObjectNull();
    w.WriteMemberPrimitiveTyped(PrimitiveType::Boolean, true);
    // A bare array has no size field, so its length of 3 is the number of items and the null in
    // the last slot counts as an entry.
    w.WriteArraySingleObject(6, 3);
    w.WriteObjectString(13, "A/?.lua");
    w.WriteMemberReference(5);  // the same string object as _luaConfigPath
    w.WriteObjectNull();
    w.WriteMessageEnd();
    return w.TakeBytes();
}

}  // namespace

TEST(SettingSerializer, AcceptsWhatOtherToolingWrites) {
    // Only the known members appear here: "extra", "_note" and the callbacks leave no trace, and
    // members missing from the stream keep their defaults.
    VornSettingData expected;
    expected.luaSearchPaths = Items{"A/?.lua", "Cfg/?.lua", std::nullopt};
    expected.luaEncrypt = 2;
    expected.luaConfigPath = "Cfg/?.lua";
    EXPECT_EQ(SettingSerializer::ReadVornSetting(ForeignVornSetting()), expected);
}

TEST(SettingSerializer, MembersOfTheWrongShapeAreFormatErrors) {
    struct Row {
        const char* name;
        std::function<void(NrbfWriter&)>
            member;  // writes the value of `_luaConfigPath` or `_luaSearchPaths`
        const char* memberName;
        const char* error;
    };
    // The messages name offset 17 because the stream header takes 17 bytes (one for the record
    // type and four 4-byte integers). It is the start of the class record that owns the member,
    // not the position of the bad value.
    const Row rows[] = {
        {"a number where a string belongs",
         [](NrbfWriter& w) { w.WriteMemberPrimitiveTyped(PrimitiveType::Int32, std::int64_t{1}); },
         "_luaConfigPath",
         "NRBF: member '_luaConfigPath' of VornSetting is not a string at offset 17."},
        {"a string where a list belongs", [](NrbfWriter& w) { w.WriteObjectString(2, "x"); },
         "_luaSearchPaths",
         "NRBF: member '_luaSearchPaths' of VornSetting is not a list of strings at offset 17."},
        {"a list whose size exceeds its items",
         [](NrbfWriter& w) {
             // The size says 2 while the array has one slot. Taking it at its word would read past
             // the items, so it must be refused.
             w.WriteClassWithMembersAndTypes(
                 2, "System.Collections.Generic.List`1[[System.String]]", {"_items", "_size"},
                 {{BinaryType::StringArray, {}, {}, 0},
                  {BinaryType::Primitive, PrimitiveType::Int32, {}, 0}},
                 true, 0);
             w.WriteArraySingleString(3, 1);
             w.WriteObjectNull();
             w.WritePrimitive(PrimitiveType::Int32, std::int64_t{2});
         },
         "_luaSearchPaths",
         "NRBF: member '_luaSearchPaths' of VornSetting is not a list whose size fits its items at "
         "offset 17."},
        {"a list of numbers",
         [](NrbfWriter& w) {
             // An object array is fine when it holds strings, as array 6 in ForeignVornSetting
             // does; here the integer item makes it wrong.
             w.WriteArraySingleObject(2, 1);
             w.WriteMemberPrimitiveTyped(PrimitiveType::Int32, std::int64_t{1});
         },
         "_luaSearchPaths",
         "NRBF: member '_luaSearchPaths' of VornSetting is not a list of strings at offset 17."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NrbfWriter w;
        w.WriteHeader(1);
        // The class is written without member types, so the value that follows must be a full
        // record. That lets each row put any shape in the member's place.
        w.WriteClassWithMembers(1, "VornSetting", {row.memberName}, true, 0);
        row.member(w);
        w.WriteMessageEnd();
        try {
            SettingSerializer::ReadVornSetting(w.Bytes());
            ADD_FAILURE() << "no error";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
    }
}
