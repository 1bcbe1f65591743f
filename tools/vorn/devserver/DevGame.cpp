/*
 * Plays the game side of the development server: takes one decoded client message at a time and
 * appends the answers to an outbox, without touching a socket. Handle picks the answer by message
 * id and lets only a session with a character reach the town and build requests. Login ties a
 * session to an account, CreateCharacter gives that account a character with its town, and Build
 * starts timed constructions in it. Running builds wait in a map ordered by end time; the caller
 * asks NextBuildEnd when to come back and then calls FinishBuilds.
 */
#include "devserver/DevGame.h"

#include "protocol/RecordCatalog.h"

namespace Vorn::Tools {

namespace {

namespace Msg = GameNetwork::Message;
using Ids = Msg::ClientMessageIdConstants;

// Leaves Argv unset when there is nothing to pass. The result is the bare notice:
// SystemInfoMessage sends it as a message of its own, while LoginFailed and CreateFailed put it
// into the answer to the request that failed.
std::unique_ptr<Msg::SystemInfo> Notice(DevServerNotice notice,
                                        std::vector<std::string> argv = {}) {
    auto info = std::make_unique<Msg::SystemInfo>();
    info->SetMessageId(static_cast<int32_t>(notice));
    if (!argv.empty())
        info->SetArgv(std::move(argv));
    return info;
}

std::unique_ptr<Msg::MessageRecord> SystemInfoMessage(DevServerNotice notice,
                                                      std::vector<std::string> argv = {}) {
    auto message = std::make_unique<Msg::SCSystemInfoMsg>();
    message->SetSystemInfo(Notice(notice, std::move(argv)));
    return message;
}

std::unique_ptr<Msg::MessageRecord> LoginFailed(DevServerNotice notice) {
    auto message = std::make_unique<Msg::SCLoginMsg>();
    message->SetFailSystemInfo(Notice(notice));
    return message;
}

std::unique_ptr<Msg::MessageRecord> CreateFailed(DevServerNotice notice) {
    auto message = std::make_unique<Msg::SCCreateNewCharMsg>();
    message->SetFailSystemInfo(Notice(notice));
    return message;
}

// The buildings a town grid can take, with the name a build gets when the
// client gives none.
const char* ConstructionDefaultName(int32_t type) {
    // A null result doubles as the test for what may be built: Build refuses a type that has no
    // name here, so a new buildable type needs a case in this switch.
    switch (static_cast<Msg::GridType>(type)) {
        case Msg::GridType::FARM_LV1:
            return "Farm";
        case Msg::GridType::QUARRY_LV1:
            return "Quarry";
        case Msg::GridType::SAWMILL_LV1:
            return "Sawmill";
        case Msg::GridType::MINE_LV1:
            return "Mine";
        default:
            return nullptr;
    }
}

// The limit counts bytes, not letters, so a name in a multi-byte encoding may hold fewer than 32
// characters.
bool ValidCharacterName(const std::string& name) {
    if (name.empty() || name.size() > DevGame::MAX_CHARACTER_NAME_BYTES)
        return false;
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative, fall below
    // 0x20 and be refused. As it is, UTF-8 names pass and only control bytes fail.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

}  // namespace

DevGame::DevGame(std::vector<AccountEntry> accounts, DevGameRules rules)
    : _rules(std::move(rules)) {
    // Character ids go out in list order: the first entry with a character gets 1, the next such
    // entry 2. Each account lives on the heap, so its address stays good for the sessions and
    // builds that point at it.
    for (AccountEntry& entry : accounts) {
        auto account = std::make_unique<Account>();
        account->Key = entry.Username;
        account->Password = std::move(entry.Password);
        if (entry.Character)
            MakeCharacter(*account, *entry.Character);
        _accounts.emplace(entry.Username, std::move(account));
    }
}

// Checks nothing itself: CreateCharacter has to rule out an existing character and a taken name
// first, since the assignment to Char would replace the old character together with its town.
Character& DevGame::MakeCharacter(Account& account, const CharacterSeed& seed) {
    auto character = std::make_unique<Character>();
    character->CharId = ++_lastCharId;
    character->Name = seed.Name;
    character->HeadIcon = seed.HeadIcon;
    character->Level = seed.Level;
    character->Gold = seed.Gold;
    character->FreeIb = 100;
    character->AllianceId = seed.AllianceId;
    // Born points lie on a 50-wide lattice, 10 grids apart, so towns never overlap.
    character->BornpointX = 10 + 10 * ((character->CharId - 1) % 50);
    // Id 1 gives (10, 10), id 50 gives (500, 10) and id 51 wraps to (10, 20). A town reaches 2
    // grids to each side, so id 1 covers x 8 to 12 and id 2 covers x 18 to 22.
    character->BornpointY = 10 + 10 * ((character->CharId - 1) / 50);
    // 5 / 2 is 2, so both loops run from -2 to 2 and make 25 grids, with the centre at index 2 * 5
    // + 2 = 12. TOWN_SIZE has to be odd: 4 would give the same 25 grids.
    int32_t half = TOWN_SIZE / 2;
    for (int32_t dy = -half; dy <= half; ++dy) {
        for (int32_t dx = -half; dx <= half; ++dx) {
            TownGrid grid;
            grid.X = character->BornpointX + dx;
            grid.Y = character->BornpointY + dy;
            if (dx == 0 && dy == 0) {
                grid.Type = static_cast<int32_t>(Msg::GridType::PLAYER_BORNPOINT);
                grid.ConstructionName = "Town Hall";
            } else {
                grid.Type = static_cast<int32_t>(Msg::GridType::SPACE);
            }
            character->Town.push_back(grid);
        }
    }
    // Names from the accounts file are entered here too, so a client cannot create a second
    // character under one of them.
    _characterNames.insert(character->Name);
    account.Char = std::move(character);
    return *account.Char;
}

// Works in two stages: ping, login and character creation are answered whatever state the session
// is in, and the remaining requests need a character. Each path appends at least one answer, so a
// client is not left waiting.
void DevGame::Handle(ClientSession& session, const Msg::MessageRecord& message, Outbox& out) {
    // The reference casts below count on this id matching the record's real type; a mismatch would
    // throw std::bad_cast out of Handle.
    int32_t id = Msg::RecordCatalog::InfoOf(message).MessageId;
    switch (id) {
        case Ids::CS_PING:
            out.push_back(std::make_unique<Msg::SCPingMsg>());
            return;
        case Ids::CS_LOGIN:
            Login(session, dynamic_cast<const Msg::CSLoginMsg&>(message), out);
            return;
        case Ids::CS_CREATE_NEW_CHAR:
            CreateCharacter(session, dynamic_cast<const Msg::CSCreateNewCharMsg&>(message), out);
            return;
        default:
            break;
    }
    const Character* character = session.LoggedIn ? session.LoggedIn->Char.get() : nullptr;
    switch (id) {
        case Ids::CS_INIT_DATA:
        case Ids::CS_GRID_DATA:
        case Ids::CS_BUILD_CONSTRUCTION:
            // Past this check the three requests may use the character without looking again;
            // Build dereferences it on that ground.
            if (!character) {
                out.push_back(
                    SystemInfoMessage(DevServerNotice::NOT_IN_GAME, {message.RecordName()}));
                return;
            }
            break;
        default:
            out.push_back(SystemInfoMessage(DevServerNotice::NOT_SERVED, {message.RecordName()}));
            return;
    }
    if (id == Ids::CS_INIT_DATA) {
        SendTown(*character, out);
    } else if (id == Ids::CS_BUILD_CONSTRUCTION) {
        Build(session, dynamic_cast<const Msg::CSBuildConstructionMsg&>(message), out);
    } else {
        const auto& request = dynamic_cast<const Msg::CSGridDataMsg&>(message);
        for (const TownGrid& grid : character->Town) {
            if (grid.X == request.X() && grid.Y == request.Y()) {
                out.push_back(GridUpdate(*character, grid));
                return;
            }
        }
        // Outside the town there is only open land.
        Msg::SCGridData empty(request.X(), request.Y());
        empty.SetType(static_cast<int32_t>(Msg::GridType::SPACE));
        auto batch = std::make_unique<Msg::SCGridBatchDataMsg>();
        batch->SetGridList({empty});
        out.push_back(std::move(batch));
    }
}

// Finds the account first and sets the session only once that has worked, so a refused login
// leaves the session logged out and the client may try again on the same connection.
void DevGame::Login(ClientSession& session, const Msg::CSLoginMsg& message, Outbox& out) {
    if (session.LoggedIn) {
        out.push_back(LoginFailed(DevServerNotice::ALREADY_LOGGED_IN));
        return;
    }
    Account* account = nullptr;
    std::string channel = message.__isset.channelCode ? message.ChannelCode() : "";
    if (channel == Msg::ChannelCodeConstants::LOCAL_USER_PWD) {
        const auto& login = message.UserpasswordLogin();
        if (!login || !login->__isset.username || !login->__isset.password) {
            out.push_back(LoginFailed(DevServerNotice::LOGIN_REQUEST_INVALID));
            return;
        }
        auto found = _accounts.find(login->Username());
        // An unknown user and a wrong password get the same answer, so that
        // the answer does not tell which usernames exist.
        if (found == _accounts.end() || !found->second->Password ||
            !found->second->Password->Verify(login->Password())) {
            _rules.Log(session.Label + ": password login refused");
            out.push_back(LoginFailed(DevServerNotice::LOGIN_FAILED));
            return;
        }
        account = found->second.get();
    } else if (channel == Msg::ChannelCodeConstants::QUICK_LOGIN) {
        // A device id set in the quick-login part wins over the one on the message itself, even
        // when it is empty: an empty one is then refused rather than replaced by the outer one.
        std::string device;
        if (message.QuickLogin() && message.QuickLogin()->__isset.deviceId)
            device = message.QuickLogin()->DeviceId();
        else if (message.__isset.deviceId)
            device = message.DeviceId();
        if (device.empty() || device.size() > MAX_DEVICE_ID_BYTES) {
            out.push_back(LoginFailed(DevServerNotice::LOGIN_REQUEST_INVALID));
            return;
        }
        // The lookup makes an empty slot for a device seen for the first time, which is filled at
        // once. A later login with the same id finds the same account, and with it the character
        // made earlier in the run.
        auto& slot = _devices[device];
        if (!slot) {
            slot = std::make_unique<Account>();
            slot->Key = "device:" + device;
        }
        account = slot.get();
    } else {
        out.push_back(LoginFailed(DevServerNotice::LOGIN_REQUEST_INVALID));
        return;
    }

    // A plain pointer is enough because accounts are not removed from either map while the game
    // lives. Several sessions may point at one account and then share its character and gold.
    session.LoggedIn = account;
    _rules.Log(session.Label + ": logged in as '" + account->Key + "'");
    auto answer = std::make_unique<Msg::SCLoginMsg>();
    answer->SetPassportId(_rules.NewPassport());
    out.push_back(std::move(answer));
    // The login answer is already in the outbox, so the client learns of its success before it
    // gets either the town or the request to create a character.
    if (account->Char)
        SendTown(*account->Char, out);
    else
        out.push_back(std::make_unique<Msg::SCNoticeCreateNewCharMsg>());
}

// Refuses in a fixed order: no login, a character already there, a malformed name, a taken name.
// Nothing is changed until all four checks have passed.
void DevGame::CreateCharacter(ClientSession& session, const Msg::CSCreateNewCharMsg& message,
                              Outbox& out) {
    if (!session.LoggedIn) {
        out.push_back(CreateFailed(DevServerNotice::NOT_IN_GAME));
        return;
    }
    if (session.LoggedIn->Char) {
        out.push_back(CreateFailed(DevServerNotice::CHARACTER_EXISTS));
        return;
    }
    std::string name = message.__isset.charName ? message.CharName() : "";
    if (!ValidCharacterName(name)) {
        out.push_back(CreateFailed(DevServerNotice::CHARACTER_NAME_INVALID));
        return;
    }
    if (_characterNames.count(name)) {
        out.push_back(CreateFailed(DevServerNotice::CHARACTER_NAME_TAKEN));
        return;
    }
    // The client chooses only name, icon and alliance; level and gold keep the seed's defaults of
    // 1 and 1000.
    CharacterSeed seed;
    seed.Name = name;
    // An empty or overlong icon does not fail the request: the seed's default icon stays. A
    // negative alliance id is passed over in the same way and leaves 0.
    if (message.__isset.headIcon && !message.HeadIcon().empty() && message.HeadIcon().size() <= 64)
        seed.HeadIcon = message.HeadIcon();
    if (message.__isset.allianceId && message.AllianceId() >= 0)
        seed.AllianceId = message.AllianceId();
    Character& character = MakeCharacter(*session.LoggedIn, seed);
    _rules.Log(session.Label + ": created character " + std::to_string(character.CharId));
    out.push_back(std::make_unique<Msg::SCCreateNewCharMsg>());
    SendTown(character, out);
}

void DevGame::Build(ClientSession& session, const Msg::CSBuildConstructionMsg& message,
                    Outbox& out) {
    // Handle has already made sure that the session has an account and the account a character.
    Character& character = *session.LoggedIn->Char;
    if (!message.__isset.constructionType || !message.__isset.x || !message.__isset.y ||
        !ConstructionDefaultName(message.ConstructionType()) ||
        (message.__isset.constructionName && message.ConstructionName().size() > 32)) {
        out.push_back(SystemInfoMessage(DevServerNotice::CONSTRUCTION_INVALID));
        return;
    }
    // The position is kept as an index, not a pointer, because the entry in _builds needs it to
    // find the grid again. It stays right because a town's vector is filled in MakeCharacter and
    // not resized afterwards.
    size_t index = 0;
    while (index < character.Town.size() &&
           (character.Town[index].X != message.X() || character.Town[index].Y != message.Y()))
        ++index;
    if (index == character.Town.size()) {
        out.push_back(SystemInfoMessage(DevServerNotice::OUTSIDE_TOWN));
        return;
    }
    TownGrid& grid = character.Town[index];
    // Covers the town hall in the centre as well as a grid still under construction, since the
    // type is set when a build starts and not when it ends.
    if (grid.Type != static_cast<int32_t>(Msg::GridType::SPACE)) {
        out.push_back(SystemInfoMessage(DevServerNotice::GRID_OCCUPIED));
        return;
    }
    // Gold equal to the cost is enough: 100 gold at a cost of 100 builds and leaves 0. This is the
    // last check, so a refused build costs nothing.
    if (character.Gold < _rules.BuildCost) {
        out.push_back(SystemInfoMessage(DevServerNotice::GOLD_LACKING));
        return;
    }
    character.Gold -= _rules.BuildCost;
    int64_t now = _rules.Clock();
    grid.Type = message.ConstructionType();
    grid.State = Msg::GridState::BUILDING;
    grid.StateStartTime = now;
    grid.StateEndTime = now + _rules.BuildMilliseconds;
    grid.ConstructionName = message.__isset.constructionName && !message.ConstructionName().empty()
                                ? message.ConstructionName()
                                : ConstructionDefaultName(message.ConstructionType());
    // With a clock at 1000 and the default 5000 ms the key is 6000. Several builds may end in the
    // same millisecond, hence a multimap.
    _builds.emplace(grid.StateEndTime, std::make_pair(session.LoggedIn, index));
    // The answer carries the grid alone; the lowered gold is sent with the next SendTown.
    out.push_back(GridUpdate(character, grid));
}

std::optional<int64_t> DevGame::NextBuildEnd() const {
    if (_builds.empty())
        return std::nullopt;
    // The map is sorted by end time, so its first entry is the earliest.
    return _builds.begin()->first;
}

// Reads the clock once, so builds that fall due while the callbacks run wait for the next call.
// Builds finish in order of their end times, and one ending exactly now counts as due.
void DevGame::FinishBuilds(const std::function<void(const Account&, const TownGrid&)>& finished) {
    int64_t now = _rules.Clock();
    while (!_builds.empty() && _builds.begin()->first <= now) {
        // Copies the account and index out before the entry is erased. The entry is gone before
        // the callback runs, so the same build cannot be reported twice.
        auto [account, index] = _builds.begin()->second;
        _builds.erase(_builds.begin());
        TownGrid& grid = account->Char->Town[index];
        grid.State = Msg::GridState::NORMAL;
        grid.StateStartTime = 0;
        grid.StateEndTime = 0;
        finished(*account, grid);
    }
}

// Packs the grid into a batch of one, the form SendTown and the finished-build notice both build
// on. The start and end times are sent only while the state is not NORMAL, and the name only when
// there is one.
std::unique_ptr<Msg::MessageRecord> DevGame::GridUpdate(const Character& character,
                                                        const TownGrid& grid) {
    Msg::SCGridData data(grid.X, grid.Y);
    data.SetCharId(character.CharId);
    data.SetCharName(character.Name);
    data.SetAllianceId(character.AllianceId);
    data.SetType(grid.Type);
    data.SetState(grid.State);
    if (grid.State != Msg::GridState::NORMAL) {
        data.SetStateStartTime(grid.StateStartTime);
        data.SetStateEndTime(grid.StateEndTime);
    }
    if (!grid.ConstructionName.empty())
        data.SetConstructionName(grid.ConstructionName);
    auto batch = std::make_unique<Msg::SCGridBatchDataMsg>();
    batch->SetGridList({data});
    return batch;
}

// Sends the whole picture in order: the character, the server's time, all 25 grids in one batch,
// and SCEnterGameMsg last, when the client has everything it needs.
void DevGame::SendTown(const Character& character, Outbox& out) const {
    auto info = std::make_unique<Msg::SCCharacterInfoMsg>();
    info->SetCharId(character.CharId);
    info->SetName(character.Name);
    info->SetHeadIcon(character.HeadIcon);
    info->SetLevel(character.Level);
    info->SetExp(character.Exp);
    info->SetGold(character.Gold);
    info->SetIb(character.Ib);
    info->SetFreeIb(character.FreeIb);
    info->SetBornpointX(character.BornpointX);
    info->SetBornpointY(character.BornpointY);
    info->SetAllianceId(character.AllianceId);
    out.push_back(std::move(info));

    auto server = std::make_unique<Msg::SCServerInfoMsg>();
    // Taken from the same clock that Build stamps its start and end times with, so the client can
    // work out how much of a build is left.
    server->SetCurrentServerTime(_rules.Clock());
    out.push_back(std::move(server));

    std::vector<Msg::SCGridData> grids;
    for (const TownGrid& grid : character.Town) {
        auto update = GridUpdate(character, grid);
        // The cast holds because GridUpdate returns this batch type on its single path, with
        // exactly one grid in it.
        grids.push_back(static_cast<Msg::SCGridBatchDataMsg&>(*update).GridList().front());
    }
    auto batch = std::make_unique<Msg::SCGridBatchDataMsg>();
    batch->SetGridList(std::move(grids));
    out.push_back(std::move(batch));
    out.push_back(std::make_unique<Msg::SCEnterGameMsg>());
}

}  // namespace Vorn::Tools
