#include "network/NetworkManager.h"

#include "network/Session.h"

namespace Vorn::Framework::Network {

namespace {

struct SessionList {
    std::mutex lock;  // guards sessions and registered
    std::vector<std::shared_ptr<Session>> sessions;
    bool registered = false;
};

SessionList& List() {
    // Never destroyed: sessions live as long as the program, and their loops
    // may still be running while the process exits.
    static auto* list = new SessionList();
    return *list;
}

}  // namespace

void NetworkManager::RegisterSession(std::shared_ptr<Session> session) {
    EnsureRegistered();
    std::lock_guard lock(List().lock);
    List().sessions.push_back(std::move(session));
}

std::vector<std::shared_ptr<Session>> NetworkManager::Sessions() {
    std::lock_guard lock(List().lock);
    return List().sessions;
}

std::shared_ptr<Session> NetworkManager::At(std::size_t index) {
    std::lock_guard lock(List().lock);
    return index < List().sessions.size() ? List().sessions[index] : nullptr;
}

void NetworkManager::_Update() {
    for (std::size_t i = 0;; ++i) {
        std::shared_ptr<Session> session = At(i);
        if (!session) break;
        session->Update();
    }
}

void NetworkManager::_OnApplicationQuit() {
    for (std::size_t i = 0;; ++i) {
        std::shared_ptr<Session> session = At(i);
        if (!session) break;
        if (session->IsConnected()) session->Disconnect();
    }
}

void NetworkManager::EnsureRegistered() {
    std::lock_guard lock(List().lock);
    if (List().registered) return;
    List().registered = true;
    // TODO(hub): join VornCore's per-frame and quit lists.
}

}  // namespace Vorn::Framework::Network
