#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace Vorn::Framework::Network {

class Session;

// Keeps every session ever made, pumps each one every frame and disconnects the
// connected ones at quit. It joins the hub's per-frame and quit lists when the
// first session registers, and joins a new hub (one per player) the same way.
// Main thread only; Sessions() may be read from any thread.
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

private:
    static void EnsureRegistered();
    static std::shared_ptr<Session> At(std::size_t index);
};

}  // namespace Vorn::Framework::Network
