/*
 * Follows records through the framed network layer, first by hand and then over a real socket.
 * NativeFrame builds what a server would send, and FedReceiver pushes such bytes into a receiver
 * and collects what its listener gets. Receiving has two steps: Receive cuts frames and queues the
 * records, and Update hands them to the listener, so a test sees nothing before it calls Update.
 * Frame errors surface in the first step and leave earlier records deliverable. The tests rely on
 * the static ThriftMapping, which has to be installed before a frame is built from a record or
 * read into one. The last two tests run a whole session against a local server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocol.h>

#include "../network/FrameDriver.h"
#include "../network/TestServer.h"
#include "engine/Debug.h"
#include "network/NetworkExceptions.h"
#include "network/thrift/ThriftMapping.h"
#include "network/thrift/ThriftReceiver.h"
#include "network/thrift/ThriftSender.h"
#include "network/thrift/ThriftSession.h"
#include "protocol/GameMessageMapping.h"
#include "protocol/GameMessages.h"
#include "protocol/IdlProtocol.h"
#include "protocol/IdlReader.h"
#include "protocol/IdlRecord.h"
#include "protocol/RecordCodec.h"

using namespace GameNetwork::Message;
using NetworkTest::BigEndian;
using Vorn::Framework::Network::SessionDisconnectException;
using Vorn::Framework::Network::SessionException;
using Vorn::Framework::Network::Thrift::ThriftMapping;
using Vorn::Framework::Network::Thrift::ThriftReceiver;
using Vorn::Framework::Network::Thrift::ThriftSender;
using Vorn::Framework::Network::Thrift::ThriftSession;

namespace {

// Most significant byte first: 3 becomes 00 03 and -1 becomes ff ff. The mask drops the copies of
// the sign bit that shifting a negative value brings in.
std::string BigEndianShort(int16_t value) {
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>((value >> 8) & 0xff);
    bytes[1] = static_cast<char>(value & 0xff);
    return bytes;
}

// One native-record frame as a server writes it.
std::string NativeFrame(int32_t id, const std::string& body, const std::string& header = "") {
    // The layout is a four-byte id, four fixed bytes, a two-byte header length, the header, a
    // four-byte body length and the body. With an empty header, 14 bytes come before the body. The
    // explicit length 4 is needed because the literal contains zero bytes, at which a plain C
    // string would end.
    return BigEndian(id) + std::string("\x00\x01\x00\x00", 4) +
           BigEndianShort(static_cast<int16_t>(header.size())) + header +
           BigEndian(static_cast<int32_t>(body.size())) + body;
}

std::string NativeFrame(const MessageRecord& record, const std::string& header = "") {
    // The id comes from the installed mapping, so a record type without an identifier throws here
    // and no frame is built.
    return NativeFrame(ThriftMapping::GetMsgID(record), RecordCodec::Encode(record), header);
}

class ThriftPath : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Both directions look up record types in this
    // mapping.
    static void SetUpTestSuite() { InstallThriftMapping(); }
};

// A receiver fed by hand, as the receive loop feeds it.
struct FedReceiver {
    ThriftReceiver receiver;
    std::vector<std::shared_ptr<apache::thrift::TBase>> records;

    // The listener captures this, so a FedReceiver has to stay where it was constructed. Copying
    // or moving it would leave the callback pointing at the old object.
    FedReceiver() {
        receiver.Listen(ThriftReceiver::Listener::FromCallable(
            [this](const std::shared_ptr<apache::thrift::TBase>& record) {
                records.push_back(record);
            }));
    }
    void Feed(const std::string& bytes) {
        receiver.Receive(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
    }
    // A wrong index or a record of another kind throws, so a bad test ends with an error instead
    // of reading something undefined.
    const MessageRecord& At(std::size_t i) const {
        return dynamic_cast<const MessageRecord&>(*records.at(i));
    }
};

// Takes out everything the buffer holds, so a second call would return only what was written
// since.
std::string ReadAll(Vorn::Core::IByteBufferReader& buffer) {
    std::string out(static_cast<std::size_t>(buffer.Count()), '\0');
    buffer.ReadBytes(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

}  // namespace

TEST_F(ThriftPath, MappingPairsRecordTypesWithIdentifiers) {
    EXPECT_EQ(ThriftMapping::GetMsgID(CSTroopNameModifyMsg()), 110031);
    auto made = ThriftMapping::MsgFactory(215004);
    ASSERT_TRUE(made);
    EXPECT_TRUE(dynamic_cast<const MessageRecord&>(*made).Equals(SCTroopBatchDataMsg()));
    // The two directions report a gap differently. An unknown id gives null, because a peer may
    // send one, while asking for the id of an unmapped type is a caller's mistake and throws.
    EXPECT_EQ(ThriftMapping::MsgFactory(ClientMessageIdConstants::SC_DATA_DELETE_HEAD), nullptr);
    EXPECT_THROW(ThriftMapping::GetMsgID(TroopUnit()), Vorn::ArgumentException);
}

TEST_F(ThriftPath, ReceiverCutsFramesHoweverTheBytesArrive) {
    SCGridData grid(3, -4);
    grid.SetCharName("Ærø");
    SCGridBatchDataMsg batch;
    batch.SetGridList({grid, SCGridData(5, 6)});
    SCTroopDataDelMsg deleted(7, 8);
    // The middle frame has a header and the others have none, so a receiver that assumed a fixed
    // prefix would lose its place.
    std::string stream =
        NativeFrame(batch) + NativeFrame(SCPingMsg(), "hdr") + NativeFrame(deleted, "");
    struct Case {
        const char* name;
        std::size_t piece;
    } cases[] = {{"one byte per read", 1}, {"five bytes", 5}, {"all at once", stream.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FedReceiver fed;
        // Pieces of one byte split the ids and lengths themselves, so the receiver has to keep
        // partial frames between calls. The last piece may be shorter, because substr stops at the
        // end of the stream.
        for (std::size_t at = 0; at < stream.size(); at += c.piece)
            fed.Feed(stream.substr(at, c.piece));
        fed.receiver.Update();
        ASSERT_EQ(fed.records.size(), 3u);
        EXPECT_TRUE(fed.At(0).Equals(batch)) << fed.At(0).ToString();
        EXPECT_TRUE(fed.At(1).Equals(SCPingMsg()));
        EXPECT_TRUE(fed.At(2).Equals(deleted));
    }
}

// A game's own message, registered from its .thrift text, arrives as an
// IdlRecord between the framework's records.
TEST_F(ThriftPath, ReceiverReadsAGamesOwnMessages) {
    // Combines the framework's own document with the game's. Only the names connect SC_DUEL_RESULT
    // with SCDuelResultMsg, so they have to correspond.
    auto protocol = std::make_shared<const IdlProtocol>(
        IdlProtocol::FrameworkDocument(),
        std::vector{IdlReader::Read("const i32 SC_DUEL_RESULT = 600001\n"
                                    "struct SCDuelResultMsg { 1: required string winner }",
                                    "duel.thrift")});
    // Must come before NativeFrame(result), which asks the mapping for the record's id. The
    // fixture does not put its own mapping back afterwards, so the id used here must not clash
    // with those of other tests.
    InstallThriftMapping(protocol);
    IdlRecord result(protocol, "SCDuelResultMsg");
    result.SetValue({{"winner", "ann"}});
    FedReceiver fed;
    fed.Feed(NativeFrame(result, "h") + NativeFrame(SCPingMsg()));
    fed.receiver.Update();
    ASSERT_EQ(fed.records.size(), 2u);
    EXPECT_TRUE(fed.At(0).Equals(result)) << fed.At(0).ToString();
    EXPECT_TRUE(fed.At(1).Equals(SCPingMsg()));
}

TEST_F(ThriftPath, ReceiverSkipsFramesOfUnknownIdentifiers) {
    // The sink has to be in place before the bytes are fed, or the warnings would be missed.
    auto log = Engine::CaptureLogSink::Install();
    FedReceiver fed;
    fed.Feed(NativeFrame(210001, "\x08\x00\x0a\x00\x00\x00\x01\x00", "h") +
             NativeFrame(SCEnterGameMsg()) + NativeFrame(210001, "") + NativeFrame(210002, ""));
    fed.receiver.Update();
    // The known frame lies between skipped ones. It arrives intact only if each skip consumes
    // exactly the lengths that the frame states.
    ASSERT_EQ(fed.records.size(), 1u);
    EXPECT_TRUE(fed.At(0).Equals(SCEnterGameMsg()));
    // Frames are counted one by one, 210001 twice and 210002 once, while the log has one line per
    // identifier. A flood of unknown frames therefore cannot flood the log.
    EXPECT_EQ(fed.receiver.SkippedFrames(), 3);
    EXPECT_EQ(
        log->Lines(Engine::LogType::Warning),
        (std::vector<std::string>{
            "[Network] ThriftReceiver skips frames of message 210001: no record type carries it",
            "[Network] ThriftReceiver skips frames of message 210002: no record type carries it"}))
        << "each identifier once";
}

TEST_F(ThriftPath, ReceiverRejectsHostileFrames) {
    std::string good = RecordCodec::Encode(SCEnterGameMsg());
    // The first three cases fail on the frame's own lengths, before there is a body. The last two
    // have a valid frame around a bad body. One body is a lone stop byte, so the required
    // systemInfo is missing. The other declares string field 2 with a length of 2147483647 and no
    // characters, so the length must be refused before any text is read.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"negative header length",
         BigEndian(200008) + std::string("\x00\x01\x00\x00", 4) + BigEndianShort(-1),
         "Invalid frame header length -1"},
        {"negative body length",
         BigEndian(200008) + std::string("\x00\x01\x00\x00", 4) + BigEndianShort(0) + BigEndian(-5),
         "Invalid frame body length -5"},
        {"body longer than the limit",
         BigEndian(200008) + std::string("\x00\x01\x00\x00", 4) + BigEndianShort(0) +
             BigEndian(0x7fffffff),
         "Invalid frame body length 2147483647"},
        {"body that is not its record", NativeFrame(200004, std::string("\x00", 1)),
         "Message 200004 could not be read: Required field 'systemInfo' of SCSystemInfoMsg was not "
         "read"},
        {"body with a hostile string length",
         NativeFrame(200001, std::string("\x0b\x00\x02\x7f\xff\xff\xff", 7)),
         "Message 200001 could not be read: string length 2147483647 exceeds the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FedReceiver fed;
        // A good frame in the same read as the bad one still reaches the listeners.
        try {
            // Both frames go in through one call, which queues the first record and then throws on
            // the second frame.
            fed.Feed(NativeFrame(SCPingMsg()) + c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const SessionException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The failure must not empty the queue: the ping that came first is still delivered.
        fed.receiver.Update();
        ASSERT_EQ(fed.records.size(), 1u);
        EXPECT_TRUE(fed.At(0).Equals(SCPingMsg()));
    }
}

namespace {

// A record of the network layer's own default reading (libthrift's binary
// protocol): a body that is one protocol string.
struct OneString : apache::thrift::TBase {
    std::string value;
    // The result is the number of bytes read, as Thrift's read methods report it.
    uint32_t read(apache::thrift::protocol::TProtocol* iprot) override {
        return iprot->readString(value);
    }
    uint32_t write(apache::thrift::protocol::TProtocol* oprot) const override {
        return oprot->writeString(value);
    }
};

}  // namespace

TEST_F(ThriftPath, DefaultBodyReaderBoundsWhatTheServerClaims) {
    constexpr int32_t ONE_STRING_ID = 990001;
    ThriftMapping::Register(ONE_STRING_ID, typeid(OneString),
                            [] { return std::make_shared<OneString>(); });
    {
        FedReceiver fed;
        // A valid body of length 2 and the text "ok" goes first. It shows that the registration
        // works, so the rejections below are due to the claimed lengths.
        fed.Feed(NativeFrame(ONE_STRING_ID, BigEndian(2) + "ok"));
        fed.receiver.Update();
        ASSERT_EQ(fed.records.size(), 1u);
        EXPECT_EQ(dynamic_cast<const OneString&>(*fed.records[0]).value, "ok");
    }
    // The claims are too large, negative, and plausible but false: the last announces 1000 bytes
    // when three follow.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"string above the limit", BigEndian(0x7fffffff)},
        {"negative string length", BigEndian(-2)},
        {"string longer than the body", BigEndian(1000) + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FedReceiver fed;
        try {
            fed.Feed(NativeFrame(ONE_STRING_ID, c.body));
            ADD_FAILURE() << "accepted";
        } catch (const SessionException& e) {
            // Only the receiver's own prefix is compared, since the reason after it can differ
            // from case to case.
            EXPECT_NE(std::string(e.what()).find("Message 990001 could not be read"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(ThriftPath, ReceiverAppliesItsBodyLimit) {
    FedReceiver fed;
    fed.receiver.SetMaxBodyLength(3);
    std::string body = RecordCodec::Encode(SCCreateNewCharMsg());
    // Guards the setup: the ordinary message has to fit into three bytes, or the first Feed would
    // throw for the wrong reason.
    ASSERT_LE(body.size(), 3u);
    fed.Feed(NativeFrame(SCCreateNewCharMsg()));
    // Four bytes are one more than the limit allows. The record accepted before is still handed
    // out by the Update that follows.
    EXPECT_THROW(fed.Feed(NativeFrame(200004, std::string(4, '\0'))), SessionException);
    fed.receiver.Update();
    EXPECT_EQ(fed.records.size(), 1u);
}

TEST_F(ThriftPath, ReceiverStopsCuttingWhileItsQueueIsFullAndHandsOutABudget) {
    FedReceiver fed;
    fed.receiver.SetMaxQueuedMessages(2);
    fed.receiver.SetMaxMessagesPerUpdate(1);
    std::string stream;
    for (int i = 0; i < 5; ++i)
        stream += NativeFrame(SCPingMsg());
    // Five frames arrive but only two may be queued, so three stay behind as uncut bytes.
    fed.Feed(stream);
    EXPECT_EQ(fed.receiver.QueuedMessages(), 2);
    std::vector<std::size_t> seen;
    // No more bytes are fed, so Update and WaitForRoom together must bring the waiting frames into
    // the queue. A budget of one gives the totals 1, 2, 3, 4 and 5. The limit of ten rounds turns
    // a stalled receiver into a failed test instead of an endless loop.
    for (int round = 0; round < 10 && fed.records.size() < 5; ++round) {
        fed.receiver.Update();
        seen.push_back(fed.records.size());
        fed.receiver.WaitForRoom(std::chrono::milliseconds(0));
        EXPECT_LE(fed.receiver.QueuedMessages(), 2);
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    // The byte count has to return to zero with the queue, or the accounting would drift over a
    // long session.
    EXPECT_EQ(fed.receiver.QueuedBytes(), 0);
}

TEST_F(ThriftPath, SenderWritesTheFrameTheReceiverReads) {
    ThriftSender sender;
    CSTroopNameModifyMsg msg;
    msg.SetTroopId(-1);
    msg.SetTroopName("名前");
    // Without a connected session nothing can be woken; the frame stays in the
    // ring buffer for the next connection.
    EXPECT_THROW(sender.Send(msg), SessionDisconnectException);
    // This also empties the buffer, which the last check relies on.
    std::string frame = ReadAll(sender.GetBuffer());
    EXPECT_EQ(frame, NativeFrame(msg));
    // Ten bytes precede the header: the id, the four fixed bytes and a header length of zero.
    EXPECT_EQ(frame.substr(0, 10), BigEndian(110031) + std::string("\x00\x01\x00\x00\x00\x00", 6));

    // The type has no identifier, so the sender has to refuse before it writes anything. Half a
    // frame left in the buffer would shift every frame after it.
    EXPECT_THROW(sender.Send(TroopUnit(1, 2)), Vorn::ArgumentException);
    EXPECT_EQ(sender.GetBuffer().Count(), 0);
}

TEST_F(ThriftPath, SessionExchangesRecordsWithAServer) {
    // The server answers a login with an SCLoginMsg in a frame that carries a header.
    NetworkTest::TestServer server([](NetworkTest::TestConnection& connection) {
        // Ten bytes reach up to and including the header length, which sits in bytes 8 and 9. The
        // body length can be read only after the header, because its position depends on that
        // value.
        char head[10];
        if (!connection.ReadExact(head, sizeof head))
            return;
        // The casts to an unsigned byte keep values from 0x80 up from spreading their sign into
        // the higher bits.
        int16_t headerLength = static_cast<int16_t>((static_cast<uint8_t>(head[8]) << 8) |
                                                    static_cast<uint8_t>(head[9]));
        std::string header(static_cast<std::size_t>(headerLength), '\0');
        char length[4];
        if (!connection.ReadExact(header.data(), header.size()) || !connection.ReadExact(length, 4))
            return;
        uint32_t bodyLength = (static_cast<uint32_t>(static_cast<uint8_t>(length[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(length[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(length[2])) << 8) |
                              static_cast<uint8_t>(length[3]);
        std::string body(bodyLength, '\0');
        if (!connection.ReadExact(body.data(), body.size()))
            return;
        CSLoginMsg login;
        RecordCodec::Decode(body, login);
        SCLoginMsg reply;
        reply.SetPassportId("passport-for-" + login.DeviceModel());
        connection.Write(NativeFrame(reply, "orderId"));
        char rest;
        // The client sends nothing more, so this read waits until it disconnects. The handler
        // therefore does not return while the reply is still on its way.
        connection.ReadExact(&rest, 1);
    });

    NetworkTest::FrameDriver frames;
    auto session = ThriftSession::Create();
    std::vector<std::string> received;
    session->ThriftReceiver()->Listen(ThriftReceiver::Listener::FromCallable(
        [&](const std::shared_ptr<apache::thrift::TBase>& record) {
            received.push_back(dynamic_cast<const MessageRecord&>(*record).ToString());
        }));
    bool connected = false;
    session->Connect(
        "127.0.0.1", server.Port(),
        ThriftSession::ConnectedHandler::FromCallable([&](bool ok) { connected = ok; }));
    // Sending has to wait for this point, because the sender throws while no session is connected.
    ASSERT_TRUE(frames.Until([&] { return connected; }));

    session->ThriftSender()->Send(CSLoginMsg(Terminal::MOBIE, OSType::Android, "14", "pixel"));
    ASSERT_TRUE(frames.Until([&] { return !received.empty(); }));
    // The reply contains the device name from the login, so this one line shows that both
    // directions carried their record correctly.
    EXPECT_EQ(received, std::vector<std::string>{"SCLoginMsg(PassportId: passport-for-pixel)"});
    session->Disconnect();
}

TEST_F(ThriftPath, HostileFrameFromTheServerEndsTheSessionOnTheMainThread) {
    // A good record, then a body length no record can have.
    NetworkTest::TestServer server([](NetworkTest::TestConnection& connection) {
        // The second frame is complete up to its body length of -1, sent as four ff bytes. It
        // follows the good frame in the same write, so the two may be read together.
        connection.Write(NativeFrame(SCEnterGameMsg()) + BigEndian(200008) +
                         std::string("\x00\x01\x00\x00\x00\x00", 6) + BigEndian(-1));
        char rest;
        connection.ReadExact(&rest, 1);
    });

    NetworkTest::FrameDriver frames;
    auto session = ThriftSession::Create();
    std::vector<std::string> received;
    session->ThriftReceiver()->Listen(ThriftReceiver::Listener::FromCallable(
        [&](const std::shared_ptr<apache::thrift::TBase>& record) {
            received.push_back(dynamic_cast<const MessageRecord&>(*record).ToString());
        }));
    std::string error;
    bool disconnected = false;
    auto mainThread = std::this_thread::get_id();
    // Added before Connect, so that a failure arriving early still finds its handler.
    session->AddOnDisconnected(
        ThriftSession::DisconnectedHandler::FromCallable([&](std::exception_ptr failure) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            disconnected = true;
            // The message inside an exception_ptr can be reached only by throwing it again. If
            // there is no failure, error stays empty and the check on its text fails.
            try {
                if (failure)
                    std::rethrow_exception(failure);
            } catch (const SessionException& e) {
                error = e.what();
            }
        }));
    session->Connect("127.0.0.1", server.Port(), nullptr);
    ASSERT_TRUE(frames.Until([&] { return disconnected; }));
    // The good record must have reached the listener by the time the disconnect is reported, so an
    // error does not overtake data that came before it.
    EXPECT_EQ(received, std::vector<std::string>{"SCEnterGameMsg()"});
    EXPECT_NE(error.find("Invalid frame body length -1"), std::string::npos) << error;
    EXPECT_FALSE(session->IsConnected());
}
