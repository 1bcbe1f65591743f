/*
 * Checks that the project's codec and Thrift's generated classes agree byte for byte and value for
 * value. The first two tests run the generated samples through the direct codec, the codec's
 * Thrift path and the reference classes. The last one starts from the other side: records filled
 * through Thrift's setters are encoded by libthrift, read by the project's codec and compared with
 * a record built from JSON. Comparing bytes as well as values also catches differences in field
 * order that equal records would hide.
 */
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "game_types.h"
#include "protocol/GameMessages.h"
#include "protocol/RecordCodec.h"
#include "protocol/RecordJson.h"

using namespace GameNetwork::Message;
using ProtocolTest::Hex;

TEST(RecordWire, EverySampleRoundTripsThroughBothCodecs) {
    for (const auto& sample : ProtocolTest::Samples()) {
        SCOPED_TRACE(sample.Name);
        auto record = ProtocolTest::FromSample(sample);
        std::string direct = RecordCodec::Encode(*record);
        std::string viaThrift = RecordCodec::EncodeWithThrift(*record);
        // Once the two encodings are known to match, the decoding steps below need only one of
        // them as input. The assertion ends the test at the first mismatch, since later results
        // would mean little.
        ASSERT_EQ(Hex(direct), Hex(viaThrift));

        auto fromDirect = ProtocolTest::MakeRecord(sample.Record);
        RecordCodec::Decode(direct, *fromDirect);
        EXPECT_TRUE(fromDirect->Equals(*record)) << fromDirect->ToString() << "\n"
                                                 << record->ToString();
        // Each decode gets a fresh record, because decoding into a used one could hide a field
        // that was never read.
        auto fromThrift = ProtocolTest::MakeRecord(sample.Record);
        RecordCodec::DecodeWithThrift(direct, *fromThrift);
        EXPECT_TRUE(fromThrift->Equals(*record));
        // Comparing with the sample's JSON shows that no field was invented. For a minimal sample,
        // an optional field turning up with a default value would fail here.
        EXPECT_EQ(RecordToJson(*fromDirect), sample.Json);
    }
}

TEST(ThriftInterop, OurEncodingReadsWithThriftsClassesAndBack) {
    for (const auto& sample : ProtocolTest::Samples()) {
        SCOPED_TRACE(sample.Name);
        auto ours = ProtocolTest::FromSample(sample);
        std::string ourBytes = RecordCodec::Encode(*ours);

        auto theirs = MakeReferenceRecord(sample.Record);
        // A name unknown to the reference factory would give null, which must be stopped before it
        // is dereferenced below.
        ASSERT_TRUE(theirs);
        ProtocolTest::DecodeReference(ourBytes, *theirs);
        std::string theirBytes = ProtocolTest::EncodeReference(*theirs);
        // The reference class read our bytes and wrote them again, so equality shows that it
        // neither dropped a field nor saw a different type.
        EXPECT_EQ(Hex(theirBytes), Hex(ourBytes));

        auto back = ProtocolTest::MakeRecord(sample.Record);
        RecordCodec::Decode(theirBytes, *back);
        EXPECT_TRUE(back->Equals(*ours));
    }
}

namespace {

// Theirs is a function and not a finished record, so each record is built when its row runs.
// ExpectedJson must state the same values by hand, because it is the independent side of the
// comparison.
struct ReferenceCase {
    const char* Name;
    std::function<std::unique_ptr<apache::thrift::TBase>()> Theirs;
    const char* Record;
    const char* ExpectedJson;
};

// T is deduced from the argument, so the whole concrete record moves to the heap and nothing is
// sliced off when it is returned as a TBase pointer.
template <class T>
std::unique_ptr<apache::thrift::TBase> Own(T value) {
    return std::make_unique<T>(std::move(value));
}

// The builders use the __set_ methods because those also raise the presence flag of an optional
// field. Assigning the member directly would leave such a field off the wire.
const ReferenceCase REFERENCE_CASES[] = {
    {"login with nested password login and non-ASCII text",
     [] {
         ThriftReference::UserPasswordLogin login;
         login.__set_username("玩家一号");
         login.__set_password("s3cret");
         ThriftReference::CSLoginMsg msg;
         msg.__set_channelCode("000");
         msg.__set_terminal(ThriftReference::Terminal::MOBIE);
         msg.__set_osType(ThriftReference::OSType::Android);
         msg.__set_osVersion("14");
         msg.__set_deviceModel("Pixel ✓");
         msg.__set_gsId(-7);
         msg.__set_userpasswordLogin(login);
         return Own(msg);
     },
     "CSLoginMsg",
     R"({"channelCode":"000","terminal":"MOBIE","osType":"Android","osVersion":"14","deviceModel":"Pixel ✓",
         "gsId":-7,"userpasswordLogin":{"username":"玩家一号","password":"s3cret"}})"},
    {"troop data with negative numbers, lists of numbers and of records",
     [] {
         ThriftReference::TroopUnit unit;
         unit.__set_unitId(-1);
         unit.__set_unitCount(2147483647);
         ThriftReference::SCTroopData troop;
         // The smallest 64-bit number cannot be written as one literal, because
         // 9223372036854775808 does not fit a signed type before the minus is applied.
         troop.__set_charId(-9223372036854775807LL - 1);
         troop.__set_troopId(42);
         troop.__set_state(ThriftReference::TroopState::DEFENCING);
         troop.__set_heroIdList({3, -4, 5});
         troop.__set_troopUnitList({unit, unit});
         // An empty string that has been set is still a field, so it must arrive as present and
         // empty, matching "troopName":"" in the JSON.
         troop.__set_troopName("");
         return Own(troop);
     },
     "SCTroopData",
     R"({"charId":-9223372036854775808,"troopId":42,"state":"DEFENCING","heroIdList":[3,-4,5],
         "troopUnitList":[{"unitId":-1,"unitCount":2147483647},{"unitId":-1,"unitCount":2147483647}],
         "troopName":""})"},
    {"map with negative keys",
     [] {
         ThriftReference::CSTroopConscriptMsg msg;
         msg.__set_troopId(1);
         // JSON object keys are strings, so -5 appears as "-5" in the expected text and has to be
         // parsed back into a number.
         msg.__set_conscriptMap({{-5, 10}, {7, -20}});
         return Own(msg);
     },
     "CSTroopConscriptMsg", R"({"troopId":1,"conscriptMap":{"-5":10,"7":-20}})"},
    {"list of bools keeps the wire order",
     [] {
         ThriftReference::SCServerInfoMsg msg;
         msg.__set_switchList({true, false, false, true});
         return Own(msg);
     },
     "SCServerInfoMsg", R"({"switchList":[true,false,false,true]})"},
    {"mail with nested required records and a double",
     [] {
         ThriftReference::MailTroopInfo troop;
         troop.__set_charId(1);
         troop.__set_charName("Ünter");
         troop.__set_aId(2);
         troop.__set_formId(3);
         troop.__set_totalUnitCount(-4);
         ThriftReference::SCMailData mail;
         mail.__set_charId(10);
         mail.__set_mailId(20);
         mail.__set_attackTroop(troop);
         return Own(mail);
     },
     "SCMailData",
     R"({"charId":10,"mailId":20,"attackTroop":{"charId":1,"charName":"Ünter","aId":2,"formId":3,
         "totalUnitCount":-4}})"},
    {"benefit with a double and nothing optional",
     [] {
         ThriftReference::SCBenefitData benefit;
         benefit.__set_charId(-3);
         benefit.__set_benefitId("gold");
         // -0.125 is minus one eighth, which a double holds exactly, so the comparison needs no
         // tolerance.
         benefit.__set_benefitValue(-0.125);
         return Own(benefit);
     },
     "SCBenefitData", R"({"charId":-3,"benefitId":"gold","benefitValue":-0.125})"},
};

}  // namespace

TEST(ThriftInterop, ThriftsRecordsReadAsOursWithEqualValues) {
    for (const auto& row : REFERENCE_CASES) {
        SCOPED_TRACE(row.Name);
        auto theirs = row.Theirs();
        std::string theirBytes = ProtocolTest::EncodeReference(*theirs);

        auto ours = ProtocolTest::MakeRecord(row.Record);
        RecordCodec::Decode(theirBytes, *ours);
        auto expected = ProtocolTest::MakeRecord(row.Record);
        RecordFromJson(nlohmann::json::parse(row.ExpectedJson), *expected);
        EXPECT_TRUE(ours->Equals(*expected)) << ours->ToString();
        // Equal values alone would not prove that our writer keeps Thrift's field order and types,
        // so the bytes are compared too.
        EXPECT_EQ(Hex(RecordCodec::Encode(*ours)), Hex(theirBytes));
    }
}
