// The development server's exchange with clients over real sockets on 127.0.0.1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "TestClient.h"
#include "base/Exceptions.h"
#include "devserver/DevGame.h"

namespace {

namespace Msg = GameNetwork::Message;
using Vorn::Tools::DevServerNotice;

// Maps a missing notice to 0, which the tables below use for "not refused". This works as long as
// no DevServerNotice has the value 0.
int32_t NoticeOf(const std::shared_ptr<Msg::SystemInfo>& info) {
    return info ? info->MessageId() : 0;
}

// Reads the four messages of the town after a login or a character creation.
std::unique_ptr<Msg::SCCharacterInfoMsg> ExpectTown(TestClient& client,
                                                    Msg::SCGridBatchDataMsg* gridsOut = nullptr) {
    // The order of these calls is the order the server must send in. A test that expects a town
    // has to read all four messages, or the rest would turn up in its next Expect.
    auto info = client.Expect<Msg::SCCharacterInfoMsg>();
    client.Expect<Msg::SCServerInfoMsg>();
    auto grids = client.Expect<Msg::SCGridBatchDataMsg>();
    EXPECT_EQ(grids->GridList().size(), 25u);
    // Copied out because the received message is destroyed when this function returns.
    if (gridsOut)
        *gridsOut = *grids;
    client.Expect<Msg::SCEnterGameMsg>();
    return info;
}

class DevServerGame : public ServerFixture {};

TEST_F(DevServerGame, PasswordLoginAnswers) {
    StartServer();
    struct Case {
        const char* name;
        Msg::CSLoginMsg login;
        int32_t notice;  // 0: logged in
        bool hasCharacter;
    } cases[] = {
        {"good password, no character", PasswordLogin("ann", "ann-secret"), 0, false},
        {"good password, with character", PasswordLogin("veteran", "old-hand"), 0, true},
        {"bad password", PasswordLogin("ann", "ann-secreT"), int32_t(DevServerNotice::LOGIN_FAILED),
         false},
        {"unknown user", PasswordLogin("nobody", "ann-secret"),
         int32_t(DevServerNotice::LOGIN_FAILED), false},
        {"empty password", PasswordLogin("ann", ""), int32_t(DevServerNotice::LOGIN_FAILED), false},
    };
    // These logins need setter calls, which do not fit into the table's initializer. They are
    // built here and appended to a copy of the rows.
    Msg::CSLoginMsg noCredentials(Msg::Terminal::MOBIE, Msg::OSType::Android, "14", "Pixel 8");
    noCredentials.SetChannelCode("000");
    // The password is right, so the channel is all that can be refused.
    Msg::CSLoginMsg unknownChannel = PasswordLogin("ann", "ann-secret");
    unknownChannel.SetChannelCode("042");
    Msg::CSLoginMsg noChannel(Msg::Terminal::MOBIE, Msg::OSType::Android, "14", "Pixel 8");
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(
        {"no credentials", noCredentials, int32_t(DevServerNotice::LOGIN_REQUEST_INVALID), false});
    all.push_back({"unknown channel", unknownChannel,
                   int32_t(DevServerNotice::LOGIN_REQUEST_INVALID), false});
    all.push_back(
        {"no channel", noChannel, int32_t(DevServerNotice::LOGIN_REQUEST_INVALID), false});

    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        TestClient client(Port());
        client.Send(c.login);
        auto answer = client.Expect<Msg::SCLoginMsg>();
        EXPECT_EQ(NoticeOf(answer->FailSystemInfo()), c.notice);
        if (c.notice != 0) {
            // A refused login must leave the passport field unset, not merely empty.
            EXPECT_FALSE(answer->__isset.passportId);
            // Still connected, still answering.
            client.Send(Msg::CSPingMsg());
            client.Expect<Msg::SCPingMsg>();
            continue;
        }
        EXPECT_EQ(answer->PassportId().rfind("passport-", 0), 0u);
        if (c.hasCharacter) {
            auto info = ExpectTown(client);
            EXPECT_EQ(info->Name(), "Veteran");
            EXPECT_EQ(info->Level(), 12);
        } else {
            client.Expect<Msg::SCNoticeCreateNewCharMsg>();
        }
    }
    // The passwords of the successful logins must not appear in any log line, whatever the server
    // logged about those logins.
    for (const auto& line : LogLines()) {
        EXPECT_EQ(line.find("ann-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("old-hand"), std::string::npos) << line;
    }
}

TEST_F(DevServerGame, RefusedLoginMayBeRetriedAndASecondLoginIsRefused) {
    StartServer();
    TestClient client(Port());
    // The refusal must leave the connection as it was, so the same client can log in right after
    // it.
    client.Send(PasswordLogin("veteran", "wrong"));
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo()),
              int32_t(DevServerNotice::LOGIN_FAILED));
    client.Send(PasswordLogin("veteran", "old-hand"));
    EXPECT_FALSE(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
    ExpectTown(client);
    // The credentials are right again, so the refusal can come from nothing but the login this
    // connection already has.
    client.Send(PasswordLogin("veteran", "old-hand"));
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo()),
              int32_t(DevServerNotice::ALREADY_LOGGED_IN));
}

TEST_F(DevServerGame, QuickLoginKeepsTheDevicesCharacter) {
    StartServer();
    {
        // The block closes this connection before the device logs in again, so the character found
        // later must have been kept by the server and not by the connection.
        TestClient client(Port());
        client.Send(QuickLogin("device-7"));
        EXPECT_FALSE(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
        client.Expect<Msg::SCNoticeCreateNewCharMsg>();
        Msg::CSCreateNewCharMsg create;
        create.SetCharName("Seven");
        client.Send(create);
        EXPECT_FALSE(client.Expect<Msg::SCCreateNewCharMsg>()->FailSystemInfo());
        ExpectTown(client);
    }
    // The device id may also come in the login's own deviceId field.
    Msg::CSLoginMsg again(Msg::Terminal::MOBIE, Msg::OSType::Android, "14", "Pixel 8");
    again.SetChannelCode(Msg::ChannelCodeConstants::QUICK_LOGIN);
    again.SetDeviceId("device-7");
    TestClient client(Port());
    client.Send(again);
    EXPECT_FALSE(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
    // The town follows the login directly, without SCNoticeCreateNewCharMsg, since the device has
    // its character from the first connection.
    EXPECT_EQ(ExpectTown(client)->Name(), "Seven");

    TestClient other(Port());
    other.Send(QuickLogin(""));
    EXPECT_EQ(NoticeOf(other.Expect<Msg::SCLoginMsg>()->FailSystemInfo()),
              int32_t(DevServerNotice::LOGIN_REQUEST_INVALID));
    // A device id is never a way into a password account.
    other.Send(QuickLogin("veteran"));
    EXPECT_FALSE(other.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
    // The password account of that name has a character. Being asked to create one shows that the
    // device id led to an account of its own.
    other.Expect<Msg::SCNoticeCreateNewCharMsg>();
}

TEST_F(DevServerGame, CharacterCreationFlow) {
    StartServer();
    TestClient client(Port());
    // Before a login, character creation is refused in its own answer type, while CSInitDataMsg is
    // refused through the general SCSystemInfoMsg.
    Msg::CSCreateNewCharMsg early;
    early.SetCharName("Early");
    client.Send(early);
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCCreateNewCharMsg>()->FailSystemInfo()),
              int32_t(DevServerNotice::NOT_IN_GAME));
    client.Send(Msg::CSInitDataMsg());
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCSystemInfoMsg>()->SystemInfo()),
              int32_t(DevServerNotice::NOT_IN_GAME));

    client.Send(PasswordLogin("ann", "ann-secret"));
    client.Expect<Msg::SCLoginMsg>();
    client.Expect<Msg::SCNoticeCreateNewCharMsg>();
    // Without a character the town is not open yet.
    client.Send(Msg::CSInitDataMsg());
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCSystemInfoMsg>()->SystemInfo()),
              int32_t(DevServerNotice::NOT_IN_GAME));

    // "Veteran" belongs to an account that does not log in during this test, so its name counts as
    // taken all the same.
    struct Case {
        const char* name;
        std::string charName;
        int32_t notice;
    } refused[] = {
        {"empty name", "", int32_t(DevServerNotice::CHARACTER_NAME_INVALID)},
        {"name too long", std::string(33, 'a'), int32_t(DevServerNotice::CHARACTER_NAME_INVALID)},
        {"control character", "An\nn", int32_t(DevServerNotice::CHARACTER_NAME_INVALID)},
        {"name taken", "Veteran", int32_t(DevServerNotice::CHARACTER_NAME_TAKEN)},
    };
    // All rows use one connection: a refused name neither closes it nor stops the next attempt.
    for (const Case& c : refused) {
        Msg::CSCreateNewCharMsg create;
        create.SetCharName(c.charName);
        client.Send(create);
        EXPECT_EQ(NoticeOf(client.Expect<Msg::SCCreateNewCharMsg>()->FailSystemInfo()), c.notice)
            << c.name;
    }

    Msg::CSCreateNewCharMsg create;
    create.SetCharName("Ann");
    create.SetHeadIcon("head_07");
    client.Send(create);
    EXPECT_FALSE(client.Expect<Msg::SCCreateNewCharMsg>()->FailSystemInfo());
    Msg::SCGridBatchDataMsg grids;
    // After a creation the server sends the same four messages as after a login with a character.
    auto info = ExpectTown(client, &grids);
    EXPECT_EQ(info->Name(), "Ann");
    EXPECT_EQ(info->HeadIcon(), "head_07");
    EXPECT_EQ(info->Gold(), 1000);
    // Exactly one grid may be the town hall, and it must lie at the born point that the character
    // info names.
    int townHalls = 0;
    for (const auto& grid : grids.GridList()) {
        EXPECT_EQ(grid.CharName(), "Ann");
        if (grid.Type() == int32_t(Msg::GridType::PLAYER_BORNPOINT)) {
            ++townHalls;
            EXPECT_EQ(grid.X(), info->BornpointX());
            EXPECT_EQ(grid.Y(), info->BornpointY());
        }
    }
    EXPECT_EQ(townHalls, 1);

    // The same message again breaks two rules, as the name "Ann" is now taken as well. The
    // expected notice pins that the existing character is checked before the name.
    client.Send(create);
    EXPECT_EQ(NoticeOf(client.Expect<Msg::SCCreateNewCharMsg>()->FailSystemInfo()),
              int32_t(DevServerNotice::CHARACTER_EXISTS));
    // The name is now taken for everyone, and the town reads back.
    client.Send(Msg::CSInitDataMsg());
    EXPECT_EQ(ExpectTown(client)->Name(), "Ann");
}

TEST_F(DevServerGame, PingIsAnsweredInEveryStateAndInOrder) {
    StartServer();
    TestClient client(Port());
    std::string pings;
    for (int i = 0; i < 50; ++i)
        pings += Vorn::Tools::MessageFrame::Encode(Msg::CSPingMsg());
    // A frame split across writes is read whole.
    std::string split = Vorn::Tools::MessageFrame::Encode(Msg::CSPingMsg());
    // The cut after 3 bytes falls inside the 4-byte length prefix, so the server has to keep a
    // partial length until the rest arrives.
    client.SendRaw(pings + split.substr(0, 3));
    client.SendRaw(split.substr(3));
    // 50 whole pings and the split one make 51 answers.
    for (int i = 0; i < 51; ++i)
        client.Expect<Msg::SCPingMsg>();
    client.Send(QuickLogin("pinger"));
    client.Expect<Msg::SCLoginMsg>();
    client.Expect<Msg::SCNoticeCreateNewCharMsg>();
    client.Send(Msg::CSPingMsg());
    client.Expect<Msg::SCPingMsg>();
}

TEST_F(DevServerGame, BuildingIsQueuedAnsweredAndFinished) {
    StartServer();
    TestClient client(Port());
    client.Send(PasswordLogin("veteran", "old-hand"));
    client.Expect<Msg::SCLoginMsg>();
    auto info = ExpectTown(client);
    // The town hall stands on the born point, so the farm goes one grid beside it.
    int32_t x = info->BornpointX() + 1;
    int32_t y = info->BornpointY();

    auto build = [&](int32_t type, int32_t bx, int32_t by) {
        Msg::CSBuildConstructionMsg message;
        message.SetConstructionType(type);
        message.SetX(bx);
        message.SetY(by);
        return message;
    };
    client.Send(build(int32_t(Msg::GridType::FARM_LV1), x, y));
    auto queued = client.Expect<Msg::SCGridBatchDataMsg>();
    ASSERT_EQ(queued->GridList().size(), 1u);
    const Msg::SCGridData& grid = queued->GridList()[0];
    EXPECT_EQ(grid.X(), x);
    EXPECT_EQ(grid.Y(), y);
    EXPECT_EQ(grid.Type(), int32_t(Msg::GridType::FARM_LV1));
    EXPECT_EQ(grid.State(), Msg::GridState::BUILDING);
    // Exact times need a clock that stands still during the test. It is moved by AdvanceClock
    // below.
    EXPECT_EQ(grid.StateStartTime(), Now());
    EXPECT_EQ(grid.StateEndTime(), Now() + BUILD_MILLISECONDS);
    EXPECT_EQ(grid.ConstructionName(), "Farm");
    EXPECT_EQ(grid.CharId(), info->CharId());

    // Each row leaves one thing to refuse: x - 1 is the town hall, x + 5 lies 6 grids from it, and
    // the fort is placed on a free grid so that its type decides. The last message has no fields
    // set.
    struct Case {
        const char* name;
        Msg::CSBuildConstructionMsg message;
        int32_t notice;
    } refused[] = {
        {"occupied grid", build(int32_t(Msg::GridType::MINE_LV1), x, y),
         int32_t(DevServerNotice::GRID_OCCUPIED)},
        {"town hall", build(int32_t(Msg::GridType::MINE_LV1), x - 1, y),
         int32_t(DevServerNotice::GRID_OCCUPIED)},
        {"outside the town", build(int32_t(Msg::GridType::MINE_LV1), x + 5, y),
         int32_t(DevServerNotice::OUTSIDE_TOWN)},
        {"not a building", build(int32_t(Msg::GridType::FORT_LV1), x, y + 1),
         int32_t(DevServerNotice::CONSTRUCTION_INVALID)},
        {"no position", Msg::CSBuildConstructionMsg(),
         int32_t(DevServerNotice::CONSTRUCTION_INVALID)},
    };
    for (const Case& c : refused) {
        client.Send(c.message);
        EXPECT_EQ(NoticeOf(client.Expect<Msg::SCSystemInfoMsg>()->SystemInfo()), c.notice)
            << c.name;
    }

    // When its time has come the building is finished and pushed.
    AdvanceClock(BUILD_MILLISECONDS);
    auto finished = client.Expect<Msg::SCGridBatchDataMsg>();
    ASSERT_EQ(finished->GridList().size(), 1u);
    EXPECT_EQ(finished->GridList()[0].State(), Msg::GridState::NORMAL);
    // A finished grid has no end time at all, so clients can tell it by the unset field.
    EXPECT_FALSE(finished->GridList()[0].__isset.stateEndTime);

    Msg::CSGridDataMsg ask;
    ask.SetX(x);
    ask.SetY(y);
    client.Send(ask);
    auto read = client.Expect<Msg::SCGridBatchDataMsg>();
    EXPECT_EQ(read->GridList()[0].Type(), int32_t(Msg::GridType::FARM_LV1));
    EXPECT_EQ(read->GridList()[0].State(), Msg::GridState::NORMAL);
    client.Send(Msg::CSInitDataMsg());
    // The veteran starts with 5000 gold and the farm costs 100, which leaves 4900. The five
    // refused requests must have cost nothing.
    EXPECT_EQ(ExpectTown(client)->Gold(), 5000 - 100);

    TestClient pauper(Port());
    pauper.Send(PasswordLogin("pauper", "no-coin"));
    pauper.Expect<Msg::SCLoginMsg>();
    auto poor = ExpectTown(pauper);
    // Type and position match the farm the veteran could build, so gold is what this request
    // lacks.
    pauper.Send(
        build(int32_t(Msg::GridType::FARM_LV1), poor->BornpointX() + 1, poor->BornpointY()));
    EXPECT_EQ(NoticeOf(pauper.Expect<Msg::SCSystemInfoMsg>()->SystemInfo()),
              int32_t(DevServerNotice::GOLD_LACKING));
}

TEST_F(DevServerGame, UnservedClientMessageGetsANotice) {
    StartServer();
    TestClient client(Port());
    // This is a well-formed client message that the server has no answer for. It gets a notice
    // with the message's name, unlike the bad frames below, which cost the client its connection.
    client.Send(Msg::CSTroopMarchStartMsg());
    auto notice = client.Expect<Msg::SCSystemInfoMsg>();
    EXPECT_EQ(NoticeOf(notice->SystemInfo()), int32_t(DevServerNotice::NOT_SERVED));
    EXPECT_EQ(notice->SystemInfo()->Argv(), std::vector<std::string>{"CSTroopMarchStartMsg"});
}

// Big-endian 4 bytes.
std::string Be32(uint32_t value) {
    // The casts keep the low 8 bits of each shifted value, so 42 becomes 00 00 00 2a. The braces
    // list four characters, so zero bytes stay in the string.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Frame(const std::string& body) {
    // The length counts the body without its own 4 bytes: a body of 01 02 is sent as 00 00 00 02
    // 01 02.
    return Be32(static_cast<uint32_t>(body.size())) + body;
}

TEST_F(DevServerGame, BadFrameDropsOnlyThatClient) {
    StartServer();
    // This is the body without its length, so that a shortened copy can be framed with a matching
    // length. Under the old length the server would wait for the missing bytes instead of
    // decoding.
    std::string loginBody =
        Vorn::Tools::MessageFrame::EncodeBody(PasswordLogin("ann", "ann-secret"));
    // The length is read as a signed big-endian number: 0xfffffff0 is -16, and the letters "GET "
    // (47 45 54 20) are 1195725856. The two length rows send no body, so the refusal must come
    // from the prefix alone. In the cut login the 10-character password has 7 bytes left, as 12
    // followed its length before 5 were removed. Bodies with zero bytes are given explicit sizes,
    // because a plain literal would end at the first one.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // a piece of the log line
    } cases[] = {
        {"oversized length", Be32(0x7fffffff),
         "body length 2147483647 is over the limit of 1048576 bytes"},
        {"negative length", Be32(0xfffffff0), "body length -16 is negative"},
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
         "body length 1195725856 is over the limit"},
        {"no identifier", Frame("\x01\x02"), "a body of 2 bytes has no message identifier"},
        {"unknown identifier", Frame(Be32(42) + std::string(1, '\0')),
         "message identifier 42 names no record"},
        {"server message", Frame(Be32(200006) + std::string(1, '\0')),
         "SCPingMsg is not a client message"},
        {"missing required fields", Frame(Be32(100001) + std::string(1, '\0')),
         "CSLoginMsg does not decode: Required field 'terminal' of CSLoginMsg was not read"},
        {"truncated record", Frame(loginBody.substr(0, loginBody.size() - 5)),
         "CSLoginMsg does not decode: string length 10 exceeds the 7 bytes that remain"},
        {"bytes after the record", Frame(Be32(100003) + std::string("\0xyz", 4)),
         "CSPingMsg is followed by 3 more bytes"},
        {"unknown wire type", Frame(Be32(100003) + std::string("\x63\x00\x01", 3)),
         "CSPingMsg does not decode: Unknown wire type 99"},
    };
    // This client stays logged in through all rows and is pinged after each of them, to show that
    // a bad frame does not disturb others.
    TestClient good(Port());
    good.Send(PasswordLogin("veteran", "old-hand"));
    good.Expect<Msg::SCLoginMsg>();
    ExpectTown(good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient bad(Port());
        bad.Send(Msg::CSPingMsg());
        bad.Expect<Msg::SCPingMsg>();
        // Lines logged before this point belong to earlier rows, so the count of drops starts
        // here.
        size_t before = LogLines().size();
        bad.SendRaw(c.bytes);
        EXPECT_TRUE(bad.WaitClosed());
        // Waiting for the line first makes sure it is in the log when the lines are counted below.
        std::string line = WaitForLog(c.reason);
        EXPECT_NE(line.find("dropped: bad frame: "), std::string::npos) << LogLines().back();
        auto after = LogLines();
        int drops = 0;
        // The comparison adds 1 for each line with "dropped", so a client that is reported twice
        // fails the row.
        for (size_t i = before; i < after.size(); ++i)
            drops += after[i].find("dropped") != std::string::npos;
        EXPECT_EQ(drops, 1);
        good.Send(Msg::CSPingMsg());
        good.Expect<Msg::SCPingMsg>();
    }
    EXPECT_TRUE(WaitUntil([&] { return Server().ClientCount() == 1; }));
}

TEST_F(DevServerGame, StopClosesEveryClientAndFreesThePort) {
    StartServer();
    // Kept in a variable because it is needed again after the server has stopped.
    uint16_t port = Port();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(port));
        clients.back()->Send(Msg::CSPingMsg());
        clients.back()->Expect<Msg::SCPingMsg>();
    }
    EXPECT_TRUE(Server().IsRunning());
    Server().Stop();
    EXPECT_FALSE(Server().IsRunning());
    // Checked without waiting: when Stop returns, the clients must already be gone.
    EXPECT_EQ(Server().ClientCount(), 0u);
    // A requested stop must not be recorded as a failure.
    EXPECT_FALSE(Server().Failure());
    for (auto& client : clients)
        EXPECT_TRUE(client->WaitClosed());
    Server().Stop();  // again: nothing happens

    Vorn::Tools::DevServerOptions options;
    // Listening on the same port, while the old clients' objects still exist, shows that the first
    // server has let go of it.
    options.Port = port;
    options.Log = [](const std::string&) {};
    Vorn::Tools::DevServer again(options);
    again.Start();
    EXPECT_EQ(again.Port(), port);
    TestClient client(port);
    client.Send(Msg::CSPingMsg());
    client.Expect<Msg::SCPingMsg>();
}

TEST_F(DevServerGame, StartFailsOnAPortInUseAndOnABadAccountsFile) {
    StartServer();
    Vorn::Tools::DevServerOptions options;
    options.Port = Port();
    options.Log = [](const std::string&) {};
    Vorn::Tools::DevServer second(options);
    try {
        second.Start();
        ADD_FAILURE() << "started twice on one port";
    } catch (const Vorn::IOException& e) {
        // The last part is the operating system's text for the error, so this comparison depends
        // on the platform's wording.
        EXPECT_EQ(std::string(e.what()), "cannot listen on 127.0.0.1:" + std::to_string(Port()) +
                                             ": Address already in use");
    }
    // A failed start must leave the server stopped, not half running.
    EXPECT_FALSE(second.IsRunning());

    // Port 0 lets the system pick a free port, so the missing accounts file is the one thing that
    // can fail.
    options.Port = 0;
    options.AccountsFile = (_folder / "missing.json").string();
    Vorn::Tools::DevServer missing(options);
    EXPECT_THROW(missing.Start(), Vorn::FileNotFoundException);
    // The fixture's server is still running, and starting it again is an error of the caller,
    // reported by a type of its own.
    EXPECT_THROW(Server().Start(), Vorn::InvalidOperationException);
}

}  // namespace
