#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "network/ILocalServer.h"

// The development game server: serves the sample game's protocol over TCP on
// 127.0.0.1 (login, character creation, ping, the town) to many clients from one
// poll loop on a thread of its own. A client that sends a bad frame is closed
// with one log line; the others go on. The exchange is in docs/devserver.md.
//
//     DevServer server(options);
//     server.Start();            // binds, then serves on its own thread
//     uint16_t port = server.Port();
//     server.Stop();             // closes every client and joins
//
// Start, Stop and the destructor from one owning thread (not the loop's own,
// so not from a Log callback); Port, IsRunning, ClientCount, Failure and the
// exchange calls from any thread; RequestStop from anywhere, signal handlers
// included. In the game's process it reports its work to the game's network
// layer (ILocalServer), so a run on the virtual clock waits for its answers.
namespace GameNetwork::Message {
class IdlProtocol;
}

namespace Vorn::Tools {

struct DevServerOptions {
    static constexpr uint16_t DEFAULT_PORT = 47000;

    // 0 picks a free port (see DevServer::Port).
    uint16_t Port = DEFAULT_PORT;
    // Password accounts; empty: none (quick login still works).
    std::string AccountsFile;
    // Longest body a client may send; a longer length field closes the client.
    size_t MaxBodyLength = 1024 * 1024;
    // Answers waiting for a client that does not read, beyond which it is closed.
    size_t MaxPendingOutput = 8 * 1024 * 1024;
    // Answers waiting for all clients together; the client whose answers pass
    // it is closed.
    size_t MaxPendingOutputTotal = 64 * 1024 * 1024;
    // Clients served at once; later connections are closed at once.
    size_t MaxClients = 1000;
    // A Lua file of the game's own answers and faults (docs/devserver.md); empty: none.
    std::string Script;
    // The game's own .thrift files with the framework's; null: the framework's
    // protocol alone. The script receives and sends the game's messages; the
    // built-in answers stay the framework's.
    std::shared_ptr<const GameNetwork::Message::IdlProtocol> Protocol;
    // A client that sends no whole frame for this long is closed, so idle
    // connections do not hold places of the client cap. 0: never.
    int64_t IdleTimeoutMilliseconds = 120000;
    // A frame begun and not finished within this long closes its client. 0: never.
    int64_t FrameTimeoutMilliseconds = 15000;
    // Bytes of unfinished frames held for all clients together; the client
    // whose read passes it is closed.
    size_t MaxBufferedInput = 64 * 1024 * 1024;
    // How long a queued building takes.
    int64_t BuildMilliseconds = 5000;
    // Milliseconds since the epoch; default the system clock. Give a fixed or
    // virtual clock (with NewPassport) for runs that must repeat exactly.
    std::function<int64_t()> Clock;
    // Milliseconds of the script's timers and delayed sends; default the
    // monotonic clock. A clock the loop does not follow by itself (a virtual
    // one) moves the due work when HasExchangeInFlight sees it due.
    std::function<int64_t()> ScriptClock;
    // A new login's passport id; default 16 random bytes in hex (SeededPassports
    // for ids that repeat).
    std::function<std::string()> NewPassport;
    // One log line, without newline, from the loop thread; default stderr with
    // the prefix "devserver: ".
    std::function<void(const std::string&)> Log;
};

// Passport ids that are the same for the same seed, run after run: 16 bytes
// in hex from a Mersenne Twister. For development only, as they can be guessed.
std::function<std::string()> SeededPassports(uint64_t seed);

class DevServer : public Framework::Network::ILocalServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer() override;
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Reads the accounts file (FileNotFoundException, FormatException), binds
    // and listens (IOException naming the address), then starts the loop.
    // InvalidOperationException when already started.
    void Start();
    // Asks the loop to end, waits for it, closes every client. Idempotent.
    void Stop();
    // Asks the loop to end without waiting; async-signal-safe.
    void RequestStop() noexcept;

    // The port listened on (the chosen one for port 0); 0 before Start.
    uint16_t Port() const;
    // From Start until the loop ends (Stop, RequestStop, or a failure).
    bool IsRunning() const;
    size_t ClientCount() const;
    // Bytes of unfinished frames held for all clients.
    size_t BufferedInput() const;
    // Bytes of answers waiting for all clients.
    size_t PendingOutput() const;
    // What ended the loop when it failed, else null.
    std::exception_ptr Failure() const;

    // A connection to accept, bytes to read, a round of answers under way, or
    // a build, timer or delayed send due on its clocks (the loop is woken for it).
    bool HasExchangeInFlight() const override;
    uint64_t ExchangeProgress() const override;

private:
    class Loop;
    std::unique_ptr<Loop> _loop;
};

}  // namespace Vorn::Tools
