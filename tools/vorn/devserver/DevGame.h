#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devserver/AccountsFile.h"
#include "protocol/GameMessages.h"

// The game the development server plays with its clients: accounts (password
// accounts from the accounts file, quick-login accounts made per device id),
// the character of each account and its town, and the answer to every client
// message. The exchange is written down in docs/devserver.md. State lives for
// the server's run and is never written back. The server's loop thread only.
namespace Vorn::Tools {

// SystemInfo.messageId of the server's refusals.
enum class DevServerNotice : int32_t {
    LOGIN_FAILED = 1001,           // unknown username or wrong password
    LOGIN_REQUEST_INVALID = 1002,  // unknown channel code, or its login fields missing
    ALREADY_LOGGED_IN = 1003,
    CHARACTER_NAME_INVALID = 1101,
    CHARACTER_NAME_TAKEN = 1102,
    CHARACTER_EXISTS = 1103,
    NOT_IN_GAME = 1201,  // not logged in, or no character yet
    OUTSIDE_TOWN = 1301,
    GRID_OCCUPIED = 1302,
    CONSTRUCTION_INVALID = 1303,
    GOLD_LACKING = 1304,
    NOT_SERVED = 1901,  // a client message this server does not play
};

struct TownGrid {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Type = 0;  // GridType value
    GameNetwork::Message::GridState State = GameNetwork::Message::GridState::NORMAL;
    int64_t StateStartTime = 0;
    int64_t StateEndTime = 0;
    std::string ConstructionName;
};

struct Character {
    int32_t CharId = 0;
    std::string Name;
    std::string HeadIcon;
    int32_t Level = 1;
    int32_t Exp = 0;
    int32_t Gold = 0;
    int32_t Ib = 0;
    int32_t FreeIb = 0;
    int32_t BornpointX = 0;
    int32_t BornpointY = 0;
    int64_t AllianceId = 0;
    // The town: TOWN_SIZE x TOWN_SIZE grids centred on the born point, row by row.
    std::vector<TownGrid> Town;
};

struct Account {
    std::string Key;  // the username, or "device:" and the device id
    std::optional<PasswordHash> Password;
    std::unique_ptr<Character> Char;
};

// One connection's state.
struct ClientSession {
    std::string Label;  // for log lines, e.g. "client #3"
    Account* LoggedIn = nullptr;
};

struct DevGameRules {
    int64_t BuildMilliseconds = 5000;
    int32_t BuildCost = 100;
    // Milliseconds since the epoch.
    std::function<int64_t()> Clock;
    // A new login's passport id.
    std::function<std::string()> NewPassport;
    std::function<void(const std::string&)> Log;
};

using Outbox = std::vector<std::unique_ptr<GameNetwork::Message::MessageRecord>>;

class DevGame {
public:
    static constexpr int32_t TOWN_SIZE = 5;
    static constexpr size_t MAX_DEVICE_ID_BYTES = 128;
    static constexpr size_t MAX_CHARACTER_NAME_BYTES = 32;

    DevGame(std::vector<AccountEntry> accounts, DevGameRules rules);

    // Answers one message of a client; the answers are appended to `out` in
    // the order they are to be sent.
    void Handle(ClientSession& session, const GameNetwork::Message::MessageRecord& message,
                Outbox& out);

    // The end time of the earliest build in progress.
    std::optional<int64_t> NextBuildEnd() const;
    // Finishes every build whose end time has come, calling `finished` with
    // the account and the grid as it now is.
    void FinishBuilds(const std::function<void(const Account&, const TownGrid&)>& finished);

    // The grid update the server sends for one grid of a character's town.
    static std::unique_ptr<GameNetwork::Message::MessageRecord> GridUpdate(
        const Character& character, const TownGrid& grid);

private:
    void Login(ClientSession& session, const GameNetwork::Message::CSLoginMsg& message,
               Outbox& out);
    void CreateCharacter(ClientSession& session,
                         const GameNetwork::Message::CSCreateNewCharMsg& message, Outbox& out);
    void Build(ClientSession& session, const GameNetwork::Message::CSBuildConstructionMsg& message,
               Outbox& out);
    void SendTown(const Character& character, Outbox& out) const;
    Character& MakeCharacter(Account& account, const CharacterSeed& seed);

    DevGameRules _rules;
    // Password accounts by username, quick-login accounts by device id: apart,
    // so that no device id ever reaches a password account.
    std::map<std::string, std::unique_ptr<Account>> _accounts;
    std::map<std::string, std::unique_ptr<Account>> _devices;
    std::set<std::string> _characterNames;
    int32_t _lastCharId = 0;
    // Builds in progress: end time -> (account, index of the grid in its town).
    std::multimap<int64_t, std::pair<Account*, size_t>> _builds;
};

}  // namespace Vorn::Tools
