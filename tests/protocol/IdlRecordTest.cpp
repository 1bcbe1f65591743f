/*
 * Checks IdlRecord, a record whose fields are described by an IDL document at run time, against
 * the generated records and against JSON input. Values enter through SetValue, travel as bytes
 * through RecordCodec and are compared after being read into a second record. Chess supplies a
 * protocol with a small game file and FrameworkOnly one without game files; both are built once
 * and shared by the tests. The last test installs the chess protocol into ThriftMapping, whose
 * functions are called without an object, so that step must come before the lookups that follow
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "network/thrift/ThriftMapping.h"
#include "protocol/GameMessageMapping.h"
#include "protocol/IdlReader.h"
#include "protocol/IdlRecord.h"
#include "protocol/RecordCodec.h"
#include "protocol/RecordJson.h"

using GameNetwork::Message::IdlProtocol;
using GameNetwork::Message::IdlReader;
using GameNetwork::Message::IdlRecord;
using GameNetwork::Message::RecordCodec;

namespace {

// The field with id 8 stands between 4 and 5 on purpose: records are printed in id order, so
// counts appears last in the expected text below.
constexpr const char* CHESS = R"(
include "game.thrift"
const i32 CS_CHESS_MOVE = 500001
enum Piece { PAWN = 1, KNIGHT, QUEEN = 9 }
struct Move {
  1: required i32 from
  2: required i32 to
  3: optional Piece promotion = Piece.QUEEN
}
struct CSChessMoveMsg {
  1: required Move move
  2: optional game.Header header
  3: optional set<string> notes
  4: optional map<i32, Piece> captured
  8: optional map<Piece, i32> counts
  5: optional double clock
  6: optional i64 big
  7: optional string secret (vorn.secret = "true")
}
)";

std::shared_ptr<const IdlProtocol> Chess() {
    // Built on the first call and then reused, so all records made from it share one description.
    static auto protocol = std::make_shared<const IdlProtocol>(
        IdlProtocol::FrameworkDocument(),
        std::vector{IdlReader::Read(CHESS, "chess.thrift", {&IdlProtocol::FrameworkDocument()})});
    return protocol;
}

std::shared_ptr<const IdlProtocol> FrameworkOnly() {
    static auto protocol = std::make_shared<const IdlProtocol>(
        IdlProtocol::FrameworkDocument(), std::vector<GameNetwork::Message::IdlDocument>{});
    return protocol;
}

}  // namespace

// A record described by the framework's own IDL writes the bytes its
// generated class writes, and reads them back to the same JSON.
TEST(IdlRecord, WritesWhatTheGeneratedRecordsWrite) {
    for (const auto& sample : ProtocolTest::Samples()) {
        // The same sample fills a described and a generated record. The generated one's bytes are
        // the reference for both encoders, and both decoders then read those bytes, so a mistake
        // shared by a described encoder and decoder would still be noticed.
        IdlRecord described(FrameworkOnly(), sample.Record);
        described.SetValue(sample.Json);
        auto generated = ProtocolTest::FromSample(sample);
        std::string bytes = RecordCodec::Encode(*generated);
        EXPECT_EQ(ProtocolTest::Hex(RecordCodec::Encode(described)), ProtocolTest::Hex(bytes))
            << sample.Name;
        EXPECT_EQ(ProtocolTest::Hex(RecordCodec::EncodeWithThrift(described)),
                  ProtocolTest::Hex(bytes))
            << sample.Name;
        IdlRecord read(FrameworkOnly(), sample.Record);
        RecordCodec::Decode(bytes, read);
        EXPECT_EQ(read.Value(), GameNetwork::Message::RecordToJson(*generated)) << sample.Name;
        IdlRecord readWithThrift(FrameworkOnly(), sample.Record);
        RecordCodec::DecodeWithThrift(bytes, readWithThrift);
        EXPECT_TRUE(readWithThrift.Equals(read)) << sample.Name;
    }
}

TEST(IdlRecord, RoundTripsAGamesRecordWithDefaultsAndSecrets) {
    IdlRecord move(Chess(), "Move");
    // A new record already holds its defaults. The required from and to are simply absent at this
    // point; their absence is reported when a value is set or decoded, not on construction.
    EXPECT_EQ(move.Value().dump(), R"({"promotion":"QUEEN"})");
    IdlRecord message(Chess(), "CSChessMoveMsg");
    // Enumerations are accepted by number or by name, also as map keys: promotion 2 becomes
    // KNIGHT, and the key "9" becomes QUEEN. The value of big is 2^53 + 1, which a double cannot
    // represent, so it would change if it passed through one.
    message.SetValue(nlohmann::json::parse(R"({"move": {"from": 12, "to": 28, "promotion": 2},
        "header": {"orderId": 4}, "notes": ["a", "b"], "captured": {"3": "KNIGHT", "-1": 9},
        "clock": 1.5, "big": 9007199254740993, "secret": "hunter2", "counts": {"9": 1, "PAWN": 2}})"));
    // A field marked vorn.secret is printed as ***, so its value does not reach logs through
    // ToString.
    EXPECT_EQ(
        message.ToString(),
        "CSChessMoveMsg(move: Move(from: 12, to: 28, promotion: \"KNIGHT\"), header: "
        "Header(orderId: 4), notes: [\"a\",\"b\"], captured: {\"-1\":\"QUEEN\",\"3\":\"KNIGHT\"}, "
        "clock: 1.5, big: 9007199254740993, secret: ***, counts: {\"PAWN\":2,\"QUEEN\":1})");
    IdlRecord read(Chess(), "CSChessMoveMsg");
    RecordCodec::Decode(RecordCodec::Encode(message), read);
    EXPECT_TRUE(read.Equals(message)) << read.ToString();
}

TEST(IdlRecord, ReportsBadValuesByField) {
    // Errors name the field by its path from the outermost record, such as move.to. For a map the
    // path ends at the map's field, and a bad key is described after it. Numbers are not converted
    // to fit: 1.5 is refused rather than cut to 1, and the text "4" is not taken as an integer.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"move": {"from": 1}})", "Field 'move.to' of Move is required"},
        {R"({})", "Field 'move' of CSChessMoveMsg is required"},
        {R"({"move": {"from": 1, "to": 2}, "nope": 1})", "Unknown field 'nope' in CSChessMoveMsg"},
        {R"({"move": {"from": 1.5, "to": 2}})", "Field 'move.from': expected an integer"},
        {R"({"move": {"from": 4294967296, "to": 2}})",
         "Field 'move.from': expected an integer from -2147483648 to 2147483647"},
        {R"({"move": {"from": 1, "to": 2, "promotion": "KING"}})",
         "Field 'move.promotion': expected a value of Piece"},
        {R"({"move": {"from": 1, "to": 2}, "captured": {"x": 1}})",
         "Field 'captured': expected an integer key, not 'x'"},
        {R"({"move": {"from": 1, "to": 2}, "notes": "a"})", "Field 'notes': expected an array"},
        {R"({"move": {"from": 1, "to": 2}, "counts": {"": 1}})",
         "Field 'counts': expected a value of Piece"},
        {R"({"move": {"from": 1, "to": 2}, "counts": {"-": 1}})",
         "Field 'counts': expected a value of Piece"},
        {R"({"move": {"from": 1, "to": 2}, "header": {"orderId": "4"}})",
         "Field 'header.orderId': expected an integer"},
    };
    for (const Case& c : cases) {
        IdlRecord record(Chess(), "CSChessMoveMsg");
        // Starts empty for each case, so a value that is wrongly accepted fails the comparison.
        std::string error;
        try {
            record.SetValue(nlohmann::json::parse(c.json));
        } catch (const Vorn::FormatException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.expected) << c.json;
    }
    // An unknown record name is a caller's mistake, not bad data, and has its own exception type.
    EXPECT_THROW(IdlRecord(Chess(), "NoSuchRecord"), Vorn::ArgumentException);
}

TEST(IdlRecord, AMissingRequiredFieldOnTheWireIsAnError) {
    IdlRecord record(Chess(), "Move");
    // from (i32) only, then stop.
    const std::string bytes("\x08\x00\x01\x00\x00\x00\x05\x00", 8);
    try {
        RecordCodec::Decode(bytes, record);
        FAIL() << "decoded";
    } catch (const apache::thrift::protocol::TProtocolException& e) {
        EXPECT_STREQ(e.what(), "Required field 'to' of Move was not read");
    }
}

// The native-record path reads a game's message by its identifier and knows
// the identifier of a game's record.
TEST(IdlRecord, RegistersWithTheNativeRecordPath) {
    using Vorn::Framework::Network::Thrift::ThriftMapping;
    // Has to run first: it makes the identifiers of the chess protocol known to ThriftMapping.
    GameNetwork::Message::InstallThriftMapping(Chess());
    IdlRecord message(Chess(), "CSChessMoveMsg");
    message.SetValue(nlohmann::json::parse(R"({"move": {"from": 1, "to": 2}})"));
    EXPECT_EQ(ThriftMapping::GetMsgID(message), 500001);
    // Move has no matching constant and so no identifier, which is an error here rather than a
    // result of 0.
    EXPECT_THROW(ThriftMapping::GetMsgID(IdlRecord(Chess(), "Move")), Vorn::ArgumentException);
    std::string body = RecordCodec::Encode(message);
    // The body carries no identifier; it is passed separately and selects the record to create.
    auto decoded =
        ThriftMapping::Decode(500001, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    ASSERT_NE(decoded, nullptr);
    // The cast to a reference throws if the factory made another kind of record, so a wrong type
    // fails the test.
    EXPECT_TRUE(dynamic_cast<IdlRecord&>(*decoded).Equals(message));
    // The framework's records stay as they were.
    EXPECT_EQ(ThriftMapping::GetMsgID(*ThriftMapping::MsgFactory(100001)), 100001);
}
