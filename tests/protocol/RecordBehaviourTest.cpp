/*
 * Pins down how single records behave as text, as wire bytes, as JSON and as catalog entries. The
 * write tests compare hex dumps with bytes spelled out by hand. The read tests build bodies with
 * BinaryWriter that a normal encoder would not produce, such as repeated keys or wrong types, and
 * check which fields end up set. The catalog and enumeration tests hold the tables to fixed
 * numbers, so a change to the protocol has to be repeated here.
 */
#include <string>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "protocol/BinaryWriter.h"
#include "protocol/GameMessages.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordCodec.h"
#include "protocol/RecordJson.h"

using namespace GameNetwork::Message;
using namespace apache::thrift::protocol;
using ProtocolTest::Hex;

// The expected strings fix where a comma follows the opening bracket. SCGridData(1, 2) prints one
// before X, while CSGridDataMsg with only Y set prints none. Code that compares or searches this
// text depends on that difference.
TEST(RecordText, FollowsTheFirstFieldsPresence) {
    SCGridData grid(1, 2);
    EXPECT_EQ(grid.ToString(), "SCGridData(, X: 1, Y: 2)");
    CSGridDataMsg onlyY;
    onlyY.SetY(7);
    EXPECT_EQ(onlyY.ToString(), "CSGridDataMsg(Y: 7)");
    CSLoginMsg login(Terminal::MOBIE, OSType::Ios, "17", "phone");
    EXPECT_EQ(login.ToString(),
              "CSLoginMsg(Terminal: MOBIE, OsType: Ios, OsVersion: 17, DeviceModel: phone)");
    EXPECT_EQ(CSPingMsg().ToString(), "CSPingMsg()");
}

TEST(RecordText, ShowsValuesNestedRecordsAndContainers) {
    struct Case {
        const char* Name;
        std::string Text;
        const char* Expected;
    };
    // Nothing is set here, and the text must show <null> for the nested record instead of failing.
    // Encoding the same empty message throws, as a later test checks.
    SCSystemInfoMsg absent;
    SystemInfo info;
    info.SetArgv({"a", "b"});
    auto tip = std::make_shared<TipLevel>();
    tip->SetLevel(-3);
    info.SetTipLevel(tip);
    CSTroopConscriptMsg conscript;
    // The keys are given as 2, then -1, but the text must list -1 first, because the map is
    // ordered by key and not by insertion.
    conscript.SetConscriptMap({{2, 20}, {-1, 10}});
    SCServerInfoMsg server;
    server.SetSwitchList({true, false});
    SCTroopData troop(5, 6);
    // 42 has no declared name in TroopState, so the text falls back to the number. A newer peer's
    // value therefore stays visible.
    troop.SetState(static_cast<TroopState>(42));
    // 0.1 has no exact binary form. The text must be the short "0.1" and not a long run of digits.
    SCBenefitData benefit(1, "b", 0.1);
    const Case cases[] = {
        {"absent required record", absent.ToString(), "SCSystemInfoMsg(, SystemInfo: <null>)"},
        {"nested record and list", info.ToString(),
         "SystemInfo(Argv: [a, b], TipLevel: TipLevel(Level: -3))"},
        {"map in key order", conscript.ToString(),
         "CSTroopConscriptMsg(ConscriptMap: {-1: 10, 2: 20})"},
        {"bools", server.ToString(), "SCServerInfoMsg(SwitchList: [True, False])"},
        {"undeclared enumeration value", troop.ToString(),
         "SCTroopData(, CharId: 5, TroopId: 6, State: 42)"},
        {"double", benefit.ToString(),
         "SCBenefitData(, CharId: 1, BenefitId: b, BenefitValue: 0.1)"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.Text, row.Expected) << row.Name;
}

TEST(RecordText, MasksThePassword) {
    auto login = std::make_shared<UserPasswordLogin>();
    login->SetUsername("ann");
    login->SetPassword("hunter2");
    CSLoginMsg msg(Terminal::PC, OSType::Windows, "11", "desk");
    msg.SetUserpasswordLogin(login);
    // The password sits in a nested record, so the mask has to hold when the outer message prints
    // its children. One check proves that the secret is gone, the other that the user name and the
    // field label are still there.
    std::string text = msg.ToString();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_NE(text.find("UserpasswordLogin: UserPasswordLogin(Username: ann, Password: ***)"),
              std::string::npos)
        << text;
    // The wire keeps the password: the server needs it.
    UserPasswordLogin back;
    RecordCodec::Decode(RecordCodec::Encode(*login), back);
    EXPECT_EQ(back.Password(), "hunter2");
}

// Presence is tracked by flags that the setters raise, so zero and false are written once they
// have been set. The first field is type 08, id 000a and four zero bytes. The second is type 02,
// id 001e and one zero byte.
TEST(RecordWrite, TheFlagDecidesNotTheValue) {
    CSAbandonGridMsg msg;
    msg.SetX(0);
    msg.SetImmediately(false);
    // x (i32 id 10) = 0, immediately (bool id 30) = false, stop.
    EXPECT_EQ(Hex(RecordCodec::Encode(msg)),
              "08000a00000000"
              "02001e00"
              "00");
    // With no setter called, only the stop byte remains.
    EXPECT_EQ(Hex(RecordCodec::Encode(CSAbandonGridMsg())), "00");
}

// Both encoders must refuse with the same exception type, so that a caller can switch between them
// without changing its error handling.
TEST(RecordWrite, AnAbsentRequiredRecordIsACallerError) {
    SCSystemInfoMsg msg;
    EXPECT_THROW(RecordCodec::Encode(msg), TProtocolException);
    EXPECT_THROW(RecordCodec::EncodeWithThrift(msg), TProtocolException);
}

TEST(RecordRead, SkipsUnknownFieldsAndWrongWireTypes) {
    // The names passed to writeFieldBegin stay empty because the binary protocol carries only a
    // field's type and id.
    BinaryWriter w;
    w.writeFieldBegin("", T_I32, 10);  // x
    w.writeI32(3);
    // Skipping this field means reading through the nested struct to its own stop byte. A reader
    // that took the inner stop for the outer one would end here and never reach y.
    w.writeFieldBegin("", T_STRUCT, 15);  // unknown id, between known ones
    w.writeFieldBegin("", T_STRING, 1);
    w.writeString("ignored");
    w.writeFieldStop();
    // A known id with an unexpected type is skipped by the type on the wire, which leaves y unset.
    // The second y then supplies 4, so a mismatch must not block a later match.
    w.writeFieldBegin("", T_STRING, 20);  // y with the wrong wire type
    w.writeString("not a number");
    w.writeFieldBegin("", T_I32, 20);  // y again, right type
    w.writeI32(4);
    w.writeFieldStop();
    // Both decoders have to reach the same result from the same bytes.
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "thrift");
        CSGridDataMsg msg;
        direct ? RecordCodec::Decode(w.Bytes(), msg)
               : RecordCodec::DecodeWithThrift(w.Bytes(), msg);
        EXPECT_EQ(msg.ToString(), "CSGridDataMsg(X: 3, Y: 4)");
    }
}

TEST(RecordRead, AFailedReadKeepsWhatItRead) {
    BinaryWriter w;
    // Field 1 is good and is stored before the read fails. Field 5 is passed over for its type, so
    // required fields are still missing at the stop byte, and that raises INVALID_DATA.
    w.writeFieldBegin("", T_STRING, 1);
    w.writeString("000");
    w.writeFieldBegin("", T_STRING, 5);  // terminal as a string: skipped
    w.writeString("PC");
    w.writeFieldStop();
    CSLoginMsg msg;
    try {
        RecordCodec::Decode(w.Bytes(), msg);
        FAIL() << "read succeeded";
    } catch (const TProtocolException& e) {
        EXPECT_EQ(e.getType(), TProtocolException::INVALID_DATA);
    }
    // The record is not rolled back after the exception. Callers must treat a record from a failed
    // read as partly filled.
    EXPECT_TRUE(msg.__isset.channelCode);
    EXPECT_EQ(msg.ChannelCode(), ChannelCodeConstants::LOCAL_USER_PWD);
}

TEST(RecordRead, EmptyContainersAreSetAndAbsentOnesAreNot) {
    BinaryWriter w;
    // A list with a count of zero is still a field on the wire, so its flag goes up although there
    // is nothing in it.
    w.writeFieldBegin("", T_LIST, 10);
    w.writeListBegin(T_STRUCT, 0);
    w.writeFieldStop();
    SCGridBatchDataMsg batch;
    RecordCodec::Decode(w.Bytes(), batch);
    EXPECT_TRUE(batch.__isset.gridList);
    EXPECT_TRUE(batch.GridList().empty());
    SCGridBatchDataMsg none;
    // A single zero byte is the stop marker alone, which is the smallest valid body.
    RecordCodec::Decode(std::string(1, '\0'), none);
    EXPECT_FALSE(none.__isset.gridList);

    BinaryWriter m;
    m.writeFieldBegin("", T_MAP, 10);
    m.writeMapBegin(T_I64, T_I32, 0);
    m.writeFieldStop();
    CSUnitConscriptMsg conscript;
    RecordCodec::Decode(m.Bytes(), conscript);
    EXPECT_TRUE(conscript.__isset.conscriptMap);
    EXPECT_TRUE(conscript.ConscriptMap().empty());
}

// The map announces two entries, 1 to 10 and 1 to 11, and ends up with one. Reading must assign
// and not insert, because inserting into a std::map leaves the first value in place.
TEST(RecordRead, ARepeatedMapKeyKeepsTheLastValue) {
    BinaryWriter w;
    w.writeFieldBegin("", T_MAP, 20);
    w.writeMapBegin(T_I64, T_I32, 2);
    w.writeI64(1);
    w.writeI32(10);
    w.writeI64(1);
    w.writeI32(11);
    w.writeFieldStop();
    CSTroopConscriptMsg msg;
    RecordCodec::Decode(w.Bytes(), msg);
    EXPECT_EQ(msg.ConscriptMap(), (std::map<int64_t, int32_t>{{1, 11}}));
}

TEST(RecordRead, AListOfTheWrongElementTypeIsSkipped) {
    BinaryWriter w;
    // The outer type matches, so only the element type in the list header reveals the mismatch.
    // The skip has to consume two four-byte elements, because taking them as i64 would run into
    // the field that follows.
    w.writeFieldBegin("", T_LIST, 20);  // heroIdList is list<i64>
    w.writeListBegin(T_I32, 2);
    w.writeI32(1);
    w.writeI32(2);
    w.writeFieldBegin("", T_I32, 40);
    w.writeI32(9);
    w.writeFieldStop();
    CSTroopReorganizeMsg msg;
    RecordCodec::Decode(w.Bytes(), msg);
    EXPECT_FALSE(msg.__isset.heroIdList);
    // Reading 9 here shows that the skip stopped exactly at the start of field 40.
    EXPECT_EQ(msg.FormId(), 9);
}

TEST(RecordCatalog, PairsIdentifiersWithRecords) {
    EXPECT_EQ(RecordCatalog::InfoOf(CSTroopNameModifyMsg()).MessageId, 110031);
    const RecordInfo* batch =
        RecordCatalog::FindById(ClientMessageIdConstants::SC_TROOP_BATCH_DATA);
    ASSERT_NE(batch, nullptr);
    auto made = batch->Create();
    // A created record equals a default one, so the factory sets no fields.
    EXPECT_TRUE(made->Equals(SCTroopBatchDataMsg()));
    EXPECT_EQ(std::string(made->RecordName()), "SCTroopBatchDataMsg");

    // These constants bound ranges of identifiers and belong to no record. A lookup must give null
    // for them just as it does for the unassigned 12345.
    for (int32_t range : {ClientMessageIdConstants::SC_DATA_UPDATE_HEAD,
                          ClientMessageIdConstants::SC_DATA_UPDATE_TAIL,
                          ClientMessageIdConstants::SC_DATA_BATCH_UPDATE_HEAD,
                          ClientMessageIdConstants::SC_DATA_BATCH_UPDATE_TAIL,
                          ClientMessageIdConstants::SC_DATA_DELETE_HEAD,
                          ClientMessageIdConstants::SC_DATA_DELETE_TAIL})
        EXPECT_EQ(RecordCatalog::FindById(range), nullptr) << range;
    EXPECT_EQ(RecordCatalog::FindById(12345), nullptr);

    // Records that are not sent as messages of their own have the identifier 0 and are found by
    // name.
    for (const char* unnumbered : {"CSRegisterMsg", "CSBenefitDataMsg", "SCBenefitBatchDataMsg",
                                   "SCSCBenefitDataDelMsg", "Header", "TroopUnit", "MailInfo"})
        EXPECT_EQ(RecordCatalog::FindByName(unnumbered)->MessageId, 0) << unnumbered;
}

TEST(RecordCatalog, EveryIdentifiedRecordRoundTripsItsIdentifier) {
    int identified = 0;
    for (const RecordInfo& info : RecordCatalog::All()) {
        auto record = info.Create();
        EXPECT_EQ(std::string(record->RecordName()), info.Name);
        // Addresses are compared, not contents. The lookups must return the catalog's own entry,
        // so callers can keep the pointer and test identity.
        EXPECT_EQ(&RecordCatalog::InfoOf(*record), &info);
        if (info.MessageId == 0)
            continue;
        ++identified;
        // Two records sharing an identifier would fail here, since the lookup can return only one
        // of them.
        EXPECT_EQ(RecordCatalog::FindById(info.MessageId), &info) << info.Name;
    }
    // 53 identifiers, six of which mark ranges.
    EXPECT_EQ(identified, 47);
    // 67 entries less the 47 with an identifier leaves 20 that carry 0. A new record means
    // updating these counts.
    EXPECT_EQ(RecordCatalog::All().size(), 67u);
}

TEST(Enumerations, HaveTheProtocolsValues) {
    EXPECT_EQ(static_cast<int32_t>(GridType::MINE_LV9), 8009);
    EXPECT_EQ(static_cast<int32_t>(GridType::FORT_LV3), 1203);
    EXPECT_EQ(static_cast<int32_t>(GridType::FARM_LV1), 5001);
    EXPECT_EQ(static_cast<int32_t>(Terminal::MOBIE), 2);
    EXPECT_EQ(static_cast<int32_t>(OSType::Windows), 3);
    // EnumName gives null for a value without a name, so scanning the numbers counts the declared
    // kinds. That also catches an extra value that the spot checks above would miss, as long as it
    // lies between 0 and 9999.
    int gridTypes = 0;
    for (int32_t value = 0; value < 10000; ++value)
        if (EnumName(static_cast<GridType>(value)))
            ++gridTypes;
    // Five single kinds, three forts, four resources of nine levels.
    EXPECT_EQ(gridTypes, 44);
    EXPECT_STREQ(ChannelCodeConstants::QUICK_LOGIN, "001");
}

TEST(RecordJson, ReportsBadInputByField) {
    struct Case {
        const char* Record;
        const char* Json;
        const char* Message;
    };
    // The rows sit close to the edges: 2147483648 is one above the 32-bit maximum and 128 is one
    // above the signed byte. The string "1" is not converted to a number. Nested failures must
    // name their path, as in troopList[0].troopId.
    const Case cases[] = {
        {"CSGridDataMsg", R"({"z":1})", "Unknown field 'z' of CSGridDataMsg"},
        {"CSGridDataMsg", R"({"x":"1"})", "Field 'x': expected a 32-bit integer"},
        {"CSGridDataMsg", R"({"x":2147483648})", "Field 'x': expected a 32-bit integer"},
        {"TipLevel", R"({"level":128})", "Field 'level': expected an integer from -128 to 127"},
        {"CSTroopDataMsg", R"({})", "Missing required field 'troopId' of CSTroopDataMsg"},
        {"CSTroopMarchStartMsg", R"({"troopType":"SIDEWAYS"})",
         "Field 'troopType': expected a value name"},
        {"CSTroopConscriptMsg", R"({"conscriptMap":{"x1":2}})",
         "Field 'conscriptMap key 'x1'': expected an integer key"},
        {"SCTroopBatchDataMsg", R"({"troopList":[{"charId":1}]})",
         "Missing required field 'troopList[0].troopId' of SCTroopData"},
        {"CSPingMsg", R"([])", "Expected a JSON object for CSPingMsg"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Json);
        auto record = ProtocolTest::MakeRecord(row.Record);
        try {
            RecordFromJson(nlohmann::json::parse(row.Json), *record);
            ADD_FAILURE() << "accepted";
        } catch (const Vorn::FormatException& e) {
            // Only a part of the message is matched, so text may be added around it. Another
            // exception type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(row.Message), std::string::npos) << e.what();
        }
    }
}
