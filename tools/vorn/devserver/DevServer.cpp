/*
 * Serves game clients on the loopback interface from one epoll thread. Start loads the accounts,
 * opens the socket and launches the thread; each round then accepts connections, cuts received
 * bytes into frames, has the script or DevGame answer them, finishes due builds and drops clients
 * that are idle or slow. Clients are known by key, and answers gather in a per-client buffer that
 * Flush sends as far as the socket takes them. Almost everything belongs to the loop thread; other
 * threads see only atomics, the guarded failure, and the epoll and wake descriptors. Any step that
 * sends or calls the script may close a client, so code after it has to look the client up again
 * or stop using it.
 */
#include "devserver/DevServer.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "devserver/AccountsFile.h"
#include "devserver/DevGame.h"
#include "devserver/DevServerScript.h"
#include "devserver/MessageFrame.h"
#include "devserver/UniqueFd.h"
#include "protocol/GameRecords.h"
#include "protocol/IdlRecord.h"

namespace Vorn::Tools {

namespace {

// Keys of the two descriptors that are not clients. Client keys start right after WAKE_KEY, at 2,
// so an event's key alone tells what it is for.
constexpr uint64_t LISTEN_KEY = 0;
constexpr uint64_t WAKE_KEY = 1;
constexpr size_t READ_CHUNK = 64 * 1024;
// Longest sleep while a build is due, so that a clock running faster than the
// wall clock still sees its builds finish soon after their time.
constexpr int BUILD_POLL_MILLISECONDS = 100;
// How long accepting rests after the process or the system has run out of descriptors or memory.
constexpr int ACCEPT_PAUSE_MILLISECONDS = 100;
// How often idle and slow clients are looked for, at most and at least.
constexpr int64_t SWEEP_MIN_MILLISECONDS = 10;
constexpr int64_t SWEEP_MAX_MILLISECONDS = 1000;
// A client that held this much of frames, in or out, returns it to the system
// when it goes (the allocator keeps freed memory otherwise).
constexpr size_t TRIM_AFTER_BYTES = 1024 * 1024;
// Room for answers a client keeps between bursts.
constexpr size_t KEPT_OUTPUT_CAPACITY = 64 * 1024;

using SteadyClock = std::chrono::steady_clock;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// The default game clock. It has to be the wall clock, because its value goes out to clients as
// the server's time.
int64_t SystemMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The default script clock. It is steady, so setting the system's time neither delays script
// timers nor fires them early.
int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

// The largest value, so that the test "due <= now" in HasExchangeInFlight stays false without a
// special case.
constexpr int64_t NOTHING_DUE = std::numeric_limits<int64_t>::max();

// Writes the high half of each byte first: 0x0a becomes "0a", and 16 bytes give 32 characters.
std::string Hex(const unsigned char* bytes, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string RandomPassport() {
    unsigned char bytes[16];
    // Failing here refuses the login rather than handing out a guessable passport; the exception
    // reaches Read, which drops that one client.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw InvalidOperationException("no random bytes from libcrypto");
    return Hex(bytes, sizeof bytes);
}

// Goes by the record's name: clients may send only records whose name begins with "CS", so a
// server message sent back to the server is refused as a bad frame.
bool IsClientMessage(const GameNetwork::Message::MessageRecord& record) {
    return std::strncmp(record.RecordName(), "CS", 2) == 0;
}

}  // namespace

std::function<std::string()> SeededPassports(uint64_t seed) {
    // Shared, because std::function copies its target: the copies in the options and in the game's
    // rules then draw from one sequence instead of each repeating it.
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator] {
        unsigned char bytes[16];
        for (size_t i = 0; i < sizeof bytes; i += 8) {
            uint64_t value = (*generator)();
            // Takes the lowest byte first by shifting, so a seed gives the same passports whatever
            // the machine's byte order: 0x0102030405060708 becomes 08 07 06 05 04 03 02 01.
            for (size_t j = 0; j < 8; ++j)
                bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
        }
        return Hex(bytes, sizeof bytes);
    };
}

// The server proper, behind DevServer's interface. Start, Stop and the destructor belong to the
// owner's thread; RequestStop, Wake and the state getters read or set only atomics, the wake
// descriptor and the locked failure, and the private methods, apart from Listen and Watch during
// Start, run on the loop thread.
class DevServer::Loop {
public:
    explicit Loop(DevServerOptions options)
        : _options(std::move(options)), _records(_options.Protocol) {
        // Fills each missing callback once, so the rest of the class can call them without a
        // check.
        if (!_options.Clock)
            _options.Clock = SystemMilliseconds;
        if (!_options.ScriptClock)
            _options.ScriptClock = SteadyMilliseconds;
        if (!_options.NewPassport)
            _options.NewPassport = RandomPassport;
        if (!_options.Log)
            _options.Log = [](const std::string& line) {
                std::cerr << "devserver: " << line << std::endl;
            };
        _readBuffer.resize(READ_CHUNK);
    }

    // The thread has to be joined before the members go: it uses all of them, and destroying a
    // joinable std::thread ends the program.
    ~Loop() { Stop(); }

    // Does everything that can fail before the thread exists, so a bad accounts file, a faulty
    // script or a taken port is thrown to the caller and not stored as a loop failure.
    void Start() {
        // A loop that ended by itself leaves its thread joinable, so Stop has to be called before
        // the server can be started again.
        if (_thread.joinable() || _running)
            throw InvalidOperationException("the development server is already started");
        std::vector<AccountEntry> accounts;
        if (!_options.AccountsFile.empty())
            accounts = AccountsFile::Load(_options.AccountsFile);
        DevGameRules rules;
        rules.BuildMilliseconds = _options.BuildMilliseconds;
        rules.Clock = _options.Clock;
        rules.NewPassport = _options.NewPassport;
        rules.Log = _options.Log;
        _game = std::make_unique<DevGame>(std::move(accounts), std::move(rules));
        if (!_options.Script.empty()) {
            DevServerScript::Host host;
            // The script holds keys, not clients, so a delayed write to a client that has left
            // finds nothing and is dropped. Flush may close the client, so the reference is not
            // used after it.
            host.Write = [this](uint64_t key, const std::string& bytes) {
                auto found = _clients.find(key);
                if (found == _clients.end())
                    return;
                found->second->Output += bytes;
                Flush(*found->second);
            };
            host.Cut = [this](uint64_t key, const std::string& why) {
                auto found = _clients.find(key);
                if (found != _clients.end())
                    Close(*found->second, why);
            };
            host.Log = _options.Log;
            host.Now = _options.ScriptClock;
            _script = std::make_unique<DevServerScript>(_options.Script, std::move(host), _records);
        }

        // The port is open from here on: clients that connect before the loop runs wait in the
        // kernel's queue, and Port is right as soon as Start returns.
        Listen();
        _epoll = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
        _wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!_epoll.Valid() || !_wake.Valid())
            throw IOException("cannot make the server's poll set: " + ErrnoText(errno));
        Watch(_listen.Get(), LISTEN_KEY, EPOLLIN, EPOLL_CTL_ADD);
        Watch(_wake.Get(), WAKE_KEY, EPOLLIN, EPOLL_CTL_ADD);

        // Both flags are set before the thread starts. Setting them after it could wipe out a stop
        // requested meanwhile, or mark as running a loop that has already ended.
        _stopRequested = false;
        _running = true;
        _thread = std::thread([this] { RunGuarded(); });
    }

    // Waits for the round in progress to end and may be called again without effect. It must not
    // be called on the loop thread, which cannot join itself; RequestStop serves there.
    void Stop() {
        RequestStop();
        if (_thread.joinable())
            _thread.join();
    }

    void RequestStop() noexcept {
        // The flag goes first: if the wake came first, the loop could use it up, still see the
        // flag unset and go back to sleep.
        _stopRequested = true;
        Wake();
    }

    void Wake() const noexcept {
        if (_wake.Valid()) {
            uint64_t one = 1;
            // A full counter already wakes the loop; nothing to do on failure.
            [[maybe_unused]] ssize_t written = ::write(_wake.Get(), &one, sizeof one);
        }
    }

    uint16_t Port() const { return _port; }
    bool IsRunning() const { return _running; }
    size_t ClientCount() const { return _clientCount; }
    size_t BufferedInput() const { return _bufferedInputSeen; }
    size_t PendingOutput() const { return _pendingOutputSeen; }
    std::exception_ptr Failure() const {
        std::lock_guard lock(_failureLock);
        return _failure;
    }

    // Tells whether the loop is handling something or is about to. The checks run from work in
    // progress, to events waiting in the kernel, to builds and script timers whose time has come.
    bool HasExchangeInFlight() const {
        if (!_running)
            return false;
        // Read before the poll set: a round takes events only after setting it.
        if (_roundUnderWay.load())
            return true;
        // An epoll descriptor can be polled itself and is readable while one of its descriptors
        // has an event. Polling it with a zero time-out neither blocks nor takes the event away
        // from the loop.
        pollfd events{_epoll.Get(), POLLIN, 0};
        if (::poll(&events, 1, 0) > 0)
            return true;
        if (_buildDue.load() <= _options.Clock() || _scriptDue.load() <= _options.ScriptClock()) {
            // The loop sleeps until its wall-clock guess of the time; a clock
            // that runs faster (a virtual one) brings the time sooner.
            Wake();
            return true;
        }
        return false;
    }

    // Rises when a round begins and when it ends. If the value is the same before and after a look
    // at HasExchangeInFlight, no round started or ended in between.
    uint64_t ExchangeProgress() const { return _rounds.load(); }

private:
    // One connection, owned by _clients and touched by the loop thread only. The two accounted
    // sizes record what this client last added to the shared totals, so that exactly that much can
    // be taken off again.
    struct Client {
        explicit Client(size_t maxBodyLength) : Reader(maxBodyLength) {}
        uint64_t Key = 0;
        UniqueFd Fd;
        FrameReader Reader;
        SteadyClock::time_point LastFrame;     // the last whole frame, or the connection
        SteadyClock::time_point PartialSince;  // when the unfinished frame began
        size_t MostBuffered = 0;               // the most bytes it held, in or out
        size_t Accounted = 0;                  // its part of _bufferedInput
        size_t OutputAccounted = 0;            // its part of _pendingOutput
        std::string Output;
        // Bytes of Output before this offset are already sent. It lets a partial send move on
        // without shifting the buffer each time.
        size_t OutputStart = 0;
        // Mirrors whether EPOLLOUT is set for the socket in the poll set, to save a system call
        // when nothing changes.
        bool WatchingWrites = false;
        ClientSession Session;
    };

    void Listen() {
        _listen = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!_listen.Valid())
            throw IOException("cannot make a socket: " + ErrnoText(errno));
        // Lets a restarted server bind its port again while connections of the previous run are
        // still in TIME_WAIT.
        int yes = 1;
        ::setsockopt(_listen.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Loopback only, so other machines cannot connect.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(_options.Port);
        if (::bind(_listen.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw IOException("cannot listen on 127.0.0.1:" + std::to_string(_options.Port) + ": " +
                              ErrnoText(errno));
        if (::listen(_listen.Get(), SOMAXCONN) != 0)
            throw IOException("cannot listen on 127.0.0.1:" + std::to_string(_options.Port) + ": " +
                              ErrnoText(errno));
        // Asks for the port really bound: with port 0 in the options the kernel chooses a free
        // one, and Port reports that.
        socklen_t length = sizeof address;
        ::getsockname(_listen.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }

    // Events are level-triggered: a socket keeps being reported until its data is read or its
    // buffer is full. Handlers may therefore leave work for the next round.
    void Watch(int fd, uint64_t key, uint32_t events, int operation) {
        epoll_event event{};
        event.events = events;
        // The key travels with the event instead of a pointer, so an event for a client closed
        // earlier in the round leads to a failed lookup and not to freed memory.
        event.data.u64 = key;
        if (::epoll_ctl(_epoll.Get(), operation, fd, &event) != 0)
            throw IOException("cannot watch a socket: " + ErrnoText(errno));
    }

    // The thread's whole life. A failure of the loop itself ends the server and is kept for
    // Failure, whereas a failure while answering one client is dealt with in Read.
    void RunGuarded() {
        try {
            Run();
        } catch (const std::exception& e) {
            {
                std::lock_guard lock(_failureLock);
                _failure = std::current_exception();
            }
            _options.Log(std::string("stopped by a failure: ") + e.what());
        }
        // Clients go without a Disconnected call to the script, which is itself destroyed next.
        // The counts shown to other threads return to 0 along with them.
        _clients.clear();
        _clientCount = 0;
        _script.reset();
        _bufferedInput = 0;
        _bufferedInputSeen = 0;
        _pendingOutput = 0;
        _pendingOutputSeen = 0;
        _listen.Reset();
        _roundUnderWay = false;
        // Set last, so whoever sees the server as not running also sees the counts at 0 and the
        // listening socket given up.
        _running = false;
    }

    void Run() {
        _options.Log("listening on 127.0.0.1:" + std::to_string(_port));
        epoll_event events[64];
        while (!_stopRequested) {
            // The due times are published before the round is marked as over; otherwise another
            // thread could see an idle loop together with outdated times.
            PublishDue();
            _roundUnderWay = false;
            ++_rounds;
            // Takes up to 64 events; more stay ready and come in the next round. Returning an
            // event does not clear it, so the poll in HasExchangeInFlight still sees it until a
            // handler has read the socket.
            int count = ::epoll_wait(_epoll.Get(), events, 64, Timeout());
            // Before any event is taken, so the work is never out of sight.
            _roundUnderWay = true;
            ++_rounds;
            if (count < 0) {
                // A signal only cuts the wait short; going round again also looks at the stop
                // flag.
                if (errno == EINTR)
                    continue;
                throw IOException("waiting on the sockets failed: " + ErrnoText(errno));
            }
            for (int i = 0; i < count && !_stopRequested; ++i) {
                uint64_t key = events[i].data.u64;
                if (key == LISTEN_KEY) {
                    Accept();
                } else if (key == WAKE_KEY) {
                    uint64_t value;
                    // Reading sets the counter back to 0. Left alone, it would stay readable and
                    // the loop would spin.
                    [[maybe_unused]] ssize_t read = ::read(_wake.Get(), &value, sizeof value);
                } else {
                    OnEvent(key, events[i].events);
                }
            }
            // Work driven by time follows the events in each round, including rounds that the
            // time-out ended without any event. The sweep comes last, so a frame that has just
            // arrived counts in its client's favour.
            ResumeAccepting();
            FinishBuilds();
            if (_script)
                _script->RunDue();
            Sweep();
        }
        if (!_clients.empty())
            _options.Log("stopping: closing " + std::to_string(_clients.size()) + " clients");
        _options.Log("stopped");
    }

    // Gives the nearest of up to four deadlines, or -1 to sleep until an event when there is none.
    // A build due in 5000 ms counts as 100, and with a sweep due in 40 ms the result is 40.
    int Timeout() const {
        int timeout = -1;
        if (auto due = _game->NextBuildEnd()) {
            // A build already due gives a negative difference, which becomes 0 and so does not
            // read as "wait for ever".
            int64_t wait = std::clamp<int64_t>(*due - _options.Clock(), 0, BUILD_POLL_MILLISECONDS);
            timeout = static_cast<int>(wait);
        }
        if (_acceptPaused) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            _acceptResume - std::chrono::steady_clock::now())
                            .count();
            int wait = static_cast<int>(std::clamp<int64_t>(left, 0, ACCEPT_PAUSE_MILLISECONDS));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        if (auto due = _script ? _script->NextDue() : std::nullopt) {
            int64_t now = _options.ScriptClock();
            // The cap of one minute keeps a far timer within an int; waking early costs one empty
            // round.
            int wait = static_cast<int>(std::clamp<int64_t>(*due - now, 0, 60 * 1000));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        // Without clients there is nothing to sweep, so an idle server sleeps on.
        if (!_clients.empty() && SweepInterval() > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_nextSweep -
                                                                              SteadyClock::now())
                            .count();
            int wait = static_cast<int>(std::clamp<int64_t>(left, 0, SWEEP_MAX_MILLISECONDS));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        return timeout;
    }

    // When the next build, timer or delayed send is due, for HasExchangeInFlight.
    void PublishDue() {
        _buildDue = _game->NextBuildEnd().value_or(NOTHING_DUE);
        auto scriptDue = _script ? _script->NextDue() : std::nullopt;
        _scriptDue = scriptDue.value_or(NOTHING_DUE);
    }

    // Takes connections until the kernel has no more, so a burst is served in one round.
    void Accept() {
        while (true) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            int fd = ::accept4(_listen.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                int error = errno;
                if (error == EAGAIN || error == EWOULDBLOCK)
                    return;
                // A signal, or a peer that gave up before it was accepted; neither says anything
                // about the next connection.
                if (error == EINTR || error == ECONNABORTED)
                    continue;
                if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                    // Out of descriptors: stop listening a moment rather than
                    // spin on a connection that cannot be taken.
                    _options.Log("cannot take more connections for now: " + ErrnoText(error));
                    PauseAccepting();
                    return;
                }
                throw IOException("accepting a connection failed: " + ErrnoText(error));
            }
            UniqueFd socket(fd);
            // The connection is accepted and then dropped, when its UniqueFd goes out of scope.
            // Left in the queue, it would keep the listening socket ready and the loop awake.
            if (_clients.size() >= _options.MaxClients) {
                _options.Log("refused a connection: " + std::to_string(_clients.size()) +
                             " clients are served already");
                continue;
            }
            // Sends small answers at once instead of holding them back to be joined with later
            // ones.
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto client = std::make_unique<Client>(_options.MaxBodyLength);
            client->Key = _nextKey++;
            client->Fd = std::move(socket);
            // The first client has key 2 and is logged as "client #1".
            client->Session.Label = "client #" + std::to_string(client->Key - WAKE_KEY);
            char text[INET_ADDRSTRLEN] = "?";
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            Watch(fd, client->Key, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
            client->LastFrame = SteadyClock::now();
            _options.Log(client->Session.Label + ": connected from " + text + ":" +
                         std::to_string(ntohs(peer.sin_port)));
            // Copied before the client moves into the map. The script may cut the client inside
            // Connected, and a reference to its label would then dangle.
            uint64_t key = client->Key;
            std::string label = client->Session.Label;
            _clients.emplace(key, std::move(client));
            _clientCount = _clients.size();
            if (_script)
                _script->Connected(key, label);
        }
    }

    // The listening socket has to leave the poll set: the connection that could not be taken keeps
    // it ready, and each wait would return at once. Timeout wakes the loop when the pause is over.
    void PauseAccepting() {
        ::epoll_ctl(_epoll.Get(), EPOLL_CTL_DEL, _listen.Get(), nullptr);
        _acceptPaused = true;
        _acceptResume =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ACCEPT_PAUSE_MILLISECONDS);
    }

    void ResumeAccepting() {
        if (!_acceptPaused || std::chrono::steady_clock::now() < _acceptResume)
            return;
        _acceptPaused = false;
        Watch(_listen.Get(), LISTEN_KEY, EPOLLIN, EPOLL_CTL_ADD);
    }

    void OnEvent(uint64_t key, uint32_t events) {
        auto found = _clients.find(key);
        if (found == _clients.end())
            return;  // closed earlier in this round
        Client& client = *found->second;
        if (events & EPOLLOUT) {
            // False means the client no longer exists, so there is nothing left to read from.
            if (!Flush(client))
                return;
        }
        // Hang-ups and errors go to Read as well: recv first hands over data that arrived before
        // the end, then reports the end or the error that Close logs.
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            Read(client);
    }

    // Reads what arrived and answers every whole frame in it.
    void Read(Client& client) {
        // One chunk of at most 64 KiB per event, so a client that sends without pause cannot hold
        // up the others; what is left is reported again.
        ssize_t count = ::recv(client.Fd.Get(), _readBuffer.data(), _readBuffer.size(), 0);
        if (count == 0) {
            Close(client, "disconnected");
            return;
        }
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            Close(client, "connection failed: " + ErrnoText(errno));
            return;
        }
        // Counts the new bytes as if none of them completed a frame. At a limit of 1000 with 900
        // held, a chunk of 200 is too much, and the client that sent it is closed, whoever holds
        // the 900.
        if (_bufferedInput + static_cast<size_t>(count) > _options.MaxBufferedInput) {
            Close(client, "dropped: unfinished frames of all clients would pass " +
                              std::to_string(_options.MaxBufferedInput) + " bytes");
            return;
        }
        // Has to be read before Append, which would make each client look as if it had been in the
        // middle of a frame.
        bool wasPartial = client.Reader.Buffered() > 0;
        bool tookFrame = false;
        client.Reader.Append(_readBuffer.data(), static_cast<size_t>(count));
        const uint64_t key = client.Key;
        // Counted before the frames are taken out, so that MostBuffered sees the peak and a Close
        // during the loop below takes off the right share.
        AccountBuffered(client);
        try {
            // Next gives nothing once no whole frame is left; the rest stays in the reader until
            // more bytes arrive.
            while (auto body = client.Reader.Next()) {
                tookFrame = true;
                MessageFrame::Message message = MessageFrame::DecodeBody(*body, _records);
                if (!IsClientMessage(*message.Record))
                    throw FormatException(std::string(message.Record->RecordName()) +
                                          " is not a client message");
                // The script sees each message first and tells by its result whether the built-in
                // game should answer as well.
                bool builtIn = !_script || _script->Handle(key, *message.Record);
                // The script may have cut the client.
                if (!_clients.count(key))
                    return;
                // A game's own message has no built-in answer: its script answers.
                if (!builtIn ||
                    dynamic_cast<const GameNetwork::Message::IdlRecord*>(message.Record.get()))
                    continue;
                Outbox answers;
                _game->Handle(client.Session, *message.Record, answers);
                // Without a script the answers only gather here, and the Flush at the end sends
                // them together. With one, each answer goes through the script, which may change
                // what becomes of the client, hence the lookup after each.
                for (const auto& answer : answers) {
                    if (_script)
                        _script->Send(key, *answer);
                    else
                        client.Output += MessageFrame::Encode(*answer);
                    if (!_clients.count(key))
                        return;
                }
            }
        } catch (const FormatException& e) {
            Close(client, std::string("dropped: bad frame: ") + e.what());
            return;
        } catch (const std::exception& e) {
            // A fault of this server while answering: the client goes, the rest stay.
            Close(client, std::string("dropped: the server failed to answer: ") + e.what());
            return;
        }
        auto now = SteadyClock::now();
        // Only whole frames count against the idle time-out; stray bytes do not keep a client
        // alive.
        if (tookFrame)
            client.LastFrame = now;
        // The frame's time runs from its first bytes. If one was already unfinished and none was
        // completed, the old start stays, so sending a byte now and then does not put off the
        // time-out.
        if (tookFrame || !wasPartial)
            client.PartialSince = now;
        AccountBuffered(client);
        // Has to be the last step, because it may close the client.
        Flush(client);
    }

    // Brings the total of unfinished frames up to date with what the client holds.
    void AccountBuffered(Client& client) {
        size_t held = client.Reader.Buffered();
        // Takes off the client's old share before adding the new one, so the unsigned total cannot
        // dip below zero: with 500 in total, an old share of 200 and 50 held now, it becomes 350.
        _bufferedInput = _bufferedInput - client.Accounted + held;
        _bufferedInputSeen = _bufferedInput;
        client.Accounted = held;
        client.MostBuffered = std::max(client.MostBuffered, held);
    }

    // Closes clients idle or slow past their time-outs, every so often.
    void Sweep() {
        int64_t interval = SweepInterval();
        auto now = SteadyClock::now();
        if (interval == 0 || now < _nextSweep)
            return;
        _nextSweep = now + std::chrono::milliseconds(interval);
        auto idle = std::chrono::milliseconds(_options.IdleTimeoutMilliseconds);
        auto slow = std::chrono::milliseconds(_options.FrameTimeoutMilliseconds);
        // Gathered first, because Close erases from the map that this loop walks.
        std::vector<std::pair<uint64_t, std::string>> expired;
        // A client in the middle of a frame is judged by the frame's time-out,
        // one between frames by the idle one.
        for (const auto& [key, client] : _clients) {
            if (client->Reader.Buffered() > 0) {
                // A client in the middle of a frame stays in this branch even when the frame
                // time-out is off, so the idle time-out does not apply to it.
                if (_options.FrameTimeoutMilliseconds > 0 && now - client->PartialSince > slow)
                    expired.emplace_back(
                        key, "dropped: a frame unfinished after " +
                                 std::to_string(_options.FrameTimeoutMilliseconds) + " ms");
            } else if (_options.IdleTimeoutMilliseconds > 0 && now - client->LastFrame > idle) {
                expired.emplace_back(key, "dropped: no frame for " +
                                              std::to_string(_options.IdleTimeoutMilliseconds) +
                                              " ms");
            }
        }
        for (const auto& [key, why] : expired)
            Close(*_clients.at(key), why);
    }

    // A quarter of the shorter time-out, within bounds; 0 when neither is set.
    int64_t SweepInterval() const {
        // With time-outs of 60000 and 2000 the interval is 500 ms. One of 20 gives 5, raised to
        // 10, and one of 60000 alone gives 15000, lowered to 1000.
        int64_t shortest = 0;
        for (int64_t t : {_options.IdleTimeoutMilliseconds, _options.FrameTimeoutMilliseconds}) {
            if (t > 0)
                shortest = shortest == 0 ? t : std::min(shortest, t);
        }
        if (shortest == 0)
            return 0;
        return std::clamp<int64_t>(shortest / 4, SWEEP_MIN_MILLISECONDS, SWEEP_MAX_MILLISECONDS);
    }

    // Sends what is waiting; false when the client had to be closed.
    bool Flush(Client& client) {
        while (client.OutputStart < client.Output.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise
            // SIGPIPE would end the whole process.
            ssize_t sent = ::send(client.Fd.Get(), client.Output.data() + client.OutputStart,
                                  client.Output.size() - client.OutputStart, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                // The socket's buffer is full. The rest waits for EPOLLOUT, which is asked for
                // further down.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                Close(client, "connection failed: " + ErrnoText(errno));
                return false;
            }
            client.OutputStart += static_cast<size_t>(sent);
        }
        if (client.OutputStart == client.Output.size()) {
            // A burst's room goes back; a client between bursts holds little.
            if (client.Output.capacity() > KEPT_OUTPUT_CAPACITY)
                std::string().swap(client.Output);
            client.Output.clear();
            client.OutputStart = 0;
        } else if (client.OutputStart > client.Output.size() / 2) {
            // Drops the sent part only once it is more than half, so fewer bytes are moved than
            // have been sent: with 100 KB held, 60 KB sent leaves 40 KB to move, while after 40 KB
            // nothing moves yet.
            client.Output.erase(0, client.OutputStart);
            client.OutputStart = 0;
        }
        size_t pending = client.Output.size() - client.OutputStart;
        _pendingOutput = _pendingOutput - client.OutputAccounted + pending;
        _pendingOutputSeen = _pendingOutput;
        client.OutputAccounted = pending;
        client.MostBuffered = std::max(client.MostBuffered, pending);
        // Measured after sending, so the limit is on what the client has failed to take, not on
        // the size of one answer.
        if (pending > _options.MaxPendingOutput) {
            Close(client, "dropped: " + std::to_string(pending) + " bytes of answers wait unread");
            return false;
        }
        // The client being flushed is the one to go, even if others hold more of the total.
        if (_pendingOutput > _options.MaxPendingOutputTotal) {
            Close(client, "dropped: answers waiting for all clients would pass " +
                              std::to_string(_options.MaxPendingOutputTotal) + " bytes");
            return false;
        }
        // Writability is watched only while bytes wait. An idle socket is nearly always writable
        // and would wake the loop without end.
        bool watchWrites = pending > 0;
        if (watchWrites != client.WatchingWrites) {
            Watch(client.Fd.Get(), client.Key,
                  EPOLLIN | EPOLLRDHUP | (watchWrites ? uint32_t{EPOLLOUT} : 0u), EPOLL_CTL_MOD);
            client.WatchingWrites = watchWrites;
        }
        return true;
    }

    // Closes the client and forgets it; `client` is gone afterwards.
    void Close(Client& client, const std::string& why) {
        _options.Log(client.Session.Label + ": " + why);
        // Copied, because erasing the client destroys the object it is read from, and the script
        // needs the key afterwards. For the same reason the shares and the trim decision are taken
        // before the erase.
        uint64_t key = client.Key;
        _bufferedInput -= client.Accounted;
        _bufferedInputSeen = _bufferedInput;
        _pendingOutput -= client.OutputAccounted;
        _pendingOutputSeen = _pendingOutput;
        bool trim = client.MostBuffered >= TRIM_AFTER_BYTES;
        _clients.erase(key);
        _clientCount = _clients.size();
        // The allocator keeps what big frames freed; hand it back to the system.
        if (trim)
            ::malloc_trim(0);
        // Last, so that what the script does on a disconnect never meets this client.
        if (_script)
            _script->Disconnected(key);
    }

    void FinishBuilds() {
        _game->FinishBuilds([this](const Account& account, const TownGrid& grid) {
            // Several clients may be logged in to the account, and all of them get the update.
            // Their keys are gathered first because sending may close clients and change the map.
            // With nobody logged in, the build still finishes, unannounced.
            std::vector<uint64_t> keys;
            for (const auto& [key, client] : _clients)
                if (client->Session.LoggedIn == &account)
                    keys.push_back(key);
            auto update = DevGame::GridUpdate(*account.Char, grid);
            // Encoded once for all clients. A script gets the record instead, so that it handles
            // this message like any other answer.
            std::string frame = MessageFrame::Encode(*update);
            for (uint64_t key : keys) {
                auto found = _clients.find(key);
                if (found == _clients.end())
                    continue;
                if (_script) {
                    _script->Send(key, *update);
                    continue;
                }
                found->second->Output += frame;
                Flush(*found->second);
            }
        });
    }

    // Declared before _records, which is built from it; members are initialised in this order.
    DevServerOptions _options;
    // The records the clients may send and the script may answer with.
    GameNetwork::Message::GameRecords _records;
    std::unique_ptr<DevGame> _game;
    std::unique_ptr<DevServerScript> _script;
    UniqueFd _listen;
    // This and _wake stay open when the loop ends, since other threads may still call Wake or
    // HasExchangeInFlight; the next Start replaces them.
    UniqueFd _epoll;
    UniqueFd _wake;
    std::map<uint64_t, std::unique_ptr<Client>> _clients;
    // Only counts up, so a key held by the script or by a late event cannot come to mean a newer
    // client.
    uint64_t _nextKey = WAKE_KEY + 1;
    // One buffer for all clients: Read appends its bytes to the client's reader at once, so
    // nothing is kept here between events.
    std::vector<char> _readBuffer;
    bool _acceptPaused = false;
    std::chrono::steady_clock::time_point _acceptResume;
    size_t _bufferedInput = 0;  // unfinished frames' bytes of every client
    size_t _pendingOutput = 0;  // answers' bytes waiting for every client
    SteadyClock::time_point _nextSweep;
    std::thread _thread;

    std::atomic<bool> _stopRequested{false};
    std::atomic<bool> _running{false};
    std::atomic<uint16_t> _port{0};
    std::atomic<size_t> _clientCount{0};
    std::atomic<size_t> _bufferedInputSeen{0};  // _bufferedInput, for other threads
    std::atomic<size_t> _pendingOutputSeen{0};  // _pendingOutput, for other threads
    // Set while a round of the loop handles events and due work; _rounds counts
    // each change, and the two below tell when work falls due on the loop's clocks.
    std::atomic<bool> _roundUnderWay{false};
    std::atomic<uint64_t> _rounds{0};
    std::atomic<int64_t> _buildDue{NOTHING_DUE};
    std::atomic<int64_t> _scriptDue{NOTHING_DUE};
    mutable std::mutex _failureLock;  // guards _failure
    std::exception_ptr _failure;
};

// Only stores the options and fills in defaults; no file is read and no socket opened until Start.
DevServer::DevServer(DevServerOptions options)
    : _loop(std::make_unique<Loop>(std::move(options))) {}

// Defined here, where Loop is a complete type, as unique_ptr needs for deleting it. Loop's
// destructor stops the server and waits for its thread.
DevServer::~DevServer() = default;

void DevServer::Start() {
    _loop->Start();
}

void DevServer::Stop() {
    _loop->Stop();
}

// Returns at once, without waiting for the loop. Stop is still needed to join the thread.
void DevServer::RequestStop() noexcept {
    _loop->RequestStop();
}

uint16_t DevServer::Port() const {
    return _loop->Port();
}

bool DevServer::IsRunning() const {
    return _loop->IsRunning();
}

size_t DevServer::ClientCount() const {
    return _loop->ClientCount();
}

// Like the other counts, this is the last value the loop published, and it may have changed by the
// time the caller looks at it.
size_t DevServer::BufferedInput() const {
    return _loop->BufferedInput();
}

size_t DevServer::PendingOutput() const {
    return _loop->PendingOutput();
}

std::exception_ptr DevServer::Failure() const {
    return _loop->Failure();
}

bool DevServer::HasExchangeInFlight() const {
    return _loop->HasExchangeInFlight();
}

uint64_t DevServer::ExchangeProgress() const {
    return _loop->ExchangeProgress();
}

}  // namespace Vorn::Tools
