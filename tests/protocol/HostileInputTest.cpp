/*
 * Feeds malformed record bodies to both decoders, RecordCodec::Decode and
 * RecordCodec::DecodeWithThrift, and checks how each one fails. Every row of CASES writes its
 * bytes through a BinaryWriter, and KindOf turns the resulting exception into a number to compare
 * with the row. A second test checks that limits passed by the caller apply to both decoders.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "ProtocolTestSupport.h"
#include "protocol/BinaryWriter.h"
#include "protocol/RecordCodec.h"

using namespace GameNetwork::Message;
using apache::thrift::protocol::TProtocolException;
using namespace apache::thrift::protocol;

namespace {

// What a decoder must throw: a protocol error of `Kind`, or (Kind = -1) a
// transport error, which libthrift's memory buffer raises when bytes run out.
constexpr int TRANSPORT = -1;

// One malformed body and the failure expected from each decoder. The two kinds differ only where
// the bytes run out in the middle of a read: INVALID_DATA from the direct decoder, TRANSPORT from
// Thrift.
struct HostileCase {
    const char* Name;
    const char* Record;
    std::function<void(BinaryWriter&)> Bytes;
    int DirectKind;
    int ThriftKind;
    const char* MessagePart;  // in the direct decoder's message
};

// Writes a string field's header and length but no content, so the caller decides how far the
// length is from the truth.
void Length(BinaryWriter& w, int16_t id, int32_t length) {
    w.writeFieldBegin("", T_STRING, id);
    w.writeI32(length);
}

// Opens depth structs inside one another, then closes them all; the extra stop ends the outer
// record. A depth of 2 gives two headers and three stops. The nesting is balanced, so depth is the
// only thing to reject.
void NestUnknownStructs(BinaryWriter& w, int depth) {
    for (int i = 0; i < depth; ++i)
        w.writeFieldBegin("", T_STRUCT, 99);
    for (int i = 0; i < depth; ++i)
        w.writeFieldStop();
    w.writeFieldStop();
}

const HostileCase CASES[] = {
    {"negative string length", "CSRegisterMsg", [](BinaryWriter& w) { Length(w, 1, -1); },
     TProtocolException::NEGATIVE_SIZE, TProtocolException::NEGATIVE_SIZE,
     "Negative string length -1"},
    {"string longer than the limit", "CSRegisterMsg",
     [](BinaryWriter& w) { Length(w, 1, 5 * 1024 * 1024); }, TProtocolException::SIZE_LIMIT,
     TProtocolException::SIZE_LIMIT, "exceeds the limit"},
    {"string longer than the bytes that remain", "CSRegisterMsg",
     [](BinaryWriter& w) {
         Length(w, 1, 1000000);
         // Supplies exactly the 2 bytes named in the expected message, against a declared length
         // of 1000000.
         w.writeI16(0x4142);
     },
     TProtocolException::SIZE_LIMIT, TProtocolException::SIZE_LIMIT,
     "exceeds the 2 bytes that remain"},
    {"negative list count", "SCServerInfoMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_LIST, 20);
         // The size parameter is unsigned, so -5 goes in as 4294967291; the same 32 bits read back
         // as signed are -5.
         w.writeListBegin(T_BOOL, static_cast<uint32_t>(-5));
     },
     TProtocolException::NEGATIVE_SIZE, TProtocolException::NEGATIVE_SIZE, "Negative list length"},
    {"list count over the limit", "SCServerInfoMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_LIST, 20);
         // 1073741824 still fits a signed 32-bit count, so this reaches the limit check and not
         // the negative one.
         w.writeListBegin(T_BOOL, 1u << 30);
     },
     TProtocolException::SIZE_LIMIT, TProtocolException::SIZE_LIMIT, "exceeds the limit"},
    {"list of records longer than the bytes that remain", "SCGridBatchDataMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_LIST, 10);
         w.writeListBegin(T_STRUCT, 1000000);
         // The single stop byte is all that follows the count. Even an empty record needs one
         // byte, so 1000000 of them can't fit.
         w.writeFieldStop();
     },
     TProtocolException::SIZE_LIMIT, TProtocolException::SIZE_LIMIT,
     "list length 1000000 exceeds the 1 bytes"},
    {"map longer than the bytes that remain", "CSTroopConscriptMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_MAP, 20);
         w.writeMapBegin(T_I64, T_I32, 100000);
         // One 8-byte key is all that backs the 100000 declared entries.
         w.writeI64(1);
     },
     TProtocolException::SIZE_LIMIT, TProtocolException::SIZE_LIMIT, "map length 100000 exceeds"},
    {"truncated number", "CSTroopWithdrawMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_I64, 10);
         // Two bytes stand where the I64 field needs eight.
         w.writeI16(1);
     },
     TProtocolException::INVALID_DATA, TRANSPORT, "Truncated input: 8 bytes needed, 2 remain"},
    {"no stop marker", "CSPingMsg", [](BinaryWriter&) {}, TProtocolException::INVALID_DATA,
     TRANSPORT, "Truncated input"},
    {"unknown field nested past the depth limit", "CSPingMsg",
     [](BinaryWriter& w) { NestUnknownStructs(w, 100); }, TProtocolException::DEPTH_LIMIT,
     TProtocolException::DEPTH_LIMIT, "deeper than the limit"},
    {"unknown wire type", "CSPingMsg",
     [](BinaryWriter& w) {
         // A field header is a type byte followed by a 16-bit id, so 99 lands where the wire type
         // is read.
         w.writeByte(99);
         w.writeI16(1);
     },
     TProtocolException::INVALID_DATA, TProtocolException::INVALID_DATA, "Unknown wire type 99"},
    {"missing required field", "TroopUnit",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_I32, 10);
         w.writeI32(1);
         // The body is well formed up to its stop, so the failure has to come from the check for
         // required fields.
         w.writeFieldStop();
     },
     TProtocolException::INVALID_DATA, TProtocolException::INVALID_DATA,
     "Required field 'unitCount' of TroopUnit was not read"},
    {"required field with the wrong wire type", "CSLoginMsg",
     [](BinaryWriter& w) {
         // Field 5 is sent as a string, and the expected error names 'terminal'. The remaining
         // fields are filled in so that the error can't be about one of them.
         w.writeFieldBegin("", T_STRING, 5);
         w.writeString("PC");
         w.writeFieldBegin("", T_I32, 6);
         w.writeI32(2);
         w.writeFieldBegin("", T_STRING, 7);
         w.writeString("1");
         w.writeFieldBegin("", T_STRING, 8);
         w.writeString("2");
         w.writeFieldStop();
     },
     TProtocolException::INVALID_DATA, TProtocolException::INVALID_DATA,
     "'terminal' of CSLoginMsg"},
    {"nested record missing a required field fails the batch", "SCTroopBatchDataMsg",
     [](BinaryWriter& w) {
         w.writeFieldBegin("", T_LIST, 10);
         w.writeListBegin(T_STRUCT, 1);
         w.writeFieldBegin("", T_I64, 10);
         w.writeI64(5);
         // Ends the list element, which holds only field 10; the next stop ends the batch. The
         // expected message names the nested SCTroopData, showing that its error isn't swallowed
         // by the outer record.
         w.writeFieldStop();
         w.writeFieldStop();
     },
     TProtocolException::INVALID_DATA, TProtocolException::INVALID_DATA,
     "'troopId' of SCTroopData"},
};

// Runs decode and returns the protocol error's type, or TRANSPORT for a transport error, leaving
// the text in message. Other exceptions pass through to the test framework.
int KindOf(const std::function<void()>& decode, std::string& message) {
    try {
        decode();
    } catch (const TProtocolException& e) {
        message = e.what();
        return e.getType();
    } catch (const apache::thrift::transport::TTransportException& e) {
        message = e.what();
        return TRANSPORT;
    }
    message = "no failure";
    // Matches no kind used in CASES, so a decode that wrongly succeeds fails the comparison.
    return -100;
}

}  // namespace

TEST(HostileInput, EveryDecoderRejectsMalformedBodiesWithAProtocolError) {
    for (const auto& row : CASES) {
        SCOPED_TRACE(row.Name);
        BinaryWriter writer;
        row.Bytes(writer);
        const std::string& bytes = writer.Bytes();

        std::string message;
        auto direct = ProtocolTest::MakeRecord(row.Record);
        EXPECT_EQ(KindOf([&] { RecordCodec::Decode(bytes, *direct); }, message), row.DirectKind)
            << message;
        // Must come before the Thrift run, which overwrites message. Only the direct decoder's
        // wording is checked.
        EXPECT_NE(message.find(row.MessagePart), std::string::npos) << message;

        // A fresh record, so fields set by the failed direct decode can't affect this one.
        auto viaThrift = ProtocolTest::MakeRecord(row.Record);
        EXPECT_EQ(KindOf([&] { RecordCodec::DecodeWithThrift(bytes, *viaThrift); }, message),
                  row.ThriftKind)
            << message;
    }
}

TEST(HostileInput, LimitsAreTheCallers) {
    BinaryWriter writer;
    writer.writeFieldBegin("", T_STRING, 1);
    writer.writeString("abcdefgh");
    writer.writeFieldStop();
    ReaderLimits tight;
    // The string written above has 8 characters, twice this limit.
    tight.StringLimit = 4;
    auto record = ProtocolTest::MakeRecord("CSRegisterMsg");
    EXPECT_THROW(RecordCodec::Decode(writer.Bytes(), *record, tight), TProtocolException);
    EXPECT_THROW(RecordCodec::DecodeWithThrift(writer.Bytes(), *record, tight), TProtocolException);
    // The same bytes pass under the default limits, which shows that the tight limit alone caused
    // the two failures.
    EXPECT_NO_THROW(RecordCodec::Decode(writer.Bytes(), *record));
}
