#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Vorn::Framework::Network {

class ILocalServer;
class Session;

// Keeps every session ever made, pumps each one every frame and disconnects the
// connected ones at quit. It joins the hub's per-frame and quit lists when the
// first session registers, and joins a new hub (one per player) the same way.
// Main thread only; Sessions() and the exchange calls from any thread.
class NetworkManager {
public:
    NetworkManager() = delete;

    // Appends the session; there is no removal.
    static void RegisterSession(std::shared_ptr<Session> session);
    // Every session, in order of construction.
    static std::vector<std::shared_ptr<Session>> Sessions();

    // Calls Update on every session by index, the list's current count included
    // (a session made during the pump is pumped in the same frame).
    static void _Update();
    // Disconnects every connected session.
    static void _OnApplicationQuit();

    // Exchanges that have not settled, any thread: the sessions with one in
    // flight (Session::HasExchangeInFlight) and the local servers with work.
    static int ExchangesInFlight();
    // Waits until no exchange is in flight, at most `bound` on the monotonic
    // clock; false when the bound passed first. A run on the virtual clock calls
    // it between frames, so answers of a local server land on the same frame
    // every time. Settled means nothing in flight on two looks in a row with no
    // progress between them: a byte may pass from one socket to its peer inside
    // the kernel during one look and be missed there, never during both.
    static bool WaitForExchanges(std::chrono::steady_clock::duration bound);
    // The sessions' loops call it each time they set down work.
    static void NoteExchangeProgress();
    // A server in this process, borrowed until RemoveLocalServer.
    static void AddLocalServer(ILocalServer* server);
    static void RemoveLocalServer(ILocalServer* server);

private:
    static void EnsureRegistered();
    static std::shared_ptr<Session> At(std::size_t index);
    static uint64_t ExchangeProgress();
};

}  // namespace Vorn::Framework::Network
