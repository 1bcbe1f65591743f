#include "network/NetworkManager.h"

#include "core/VornCore.h"
#include "engine/Player.h"
#include "network/Session.h"

namespace Vorn::Framework::Network {

namespace {

struct SessionList {
    std::mutex lock;  // guards sessions and registered
    std::vector<std::shared_ptr<Session>> sessions;
    std::weak_ptr<VornCore> hub;  // the hub whose lists hold the pump and the quit step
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
        if (!session)
            break;
        session->Update();
    }
}

void NetworkManager::_OnApplicationQuit() {
    for (std::size_t i = 0;; ++i) {
        std::shared_ptr<Session> session = At(i);
        if (!session)
            break;
        if (session->IsConnected())
            session->Disconnect();
    }
}

void NetworkManager::EnsureRegistered() {
    // Without a player there is no hub yet; the next registration tries again.
    if (Engine::Player::Current() == nullptr)
        return;
    std::shared_ptr<VornCore> hub = VornCore::Instance();
    {
        std::lock_guard lock(List().lock);
        if (List().hub.lock() == hub)
            return;
        List().hub = hub;
    }
    // A hub dies with its player; the next player's hub gets the manager again.
    hub->RegisterUpdate(VornCore::Callback(&NetworkManager::_Update));
    hub->RegisterOnApplicationQuit(VornCore::Callback(&NetworkManager::_OnApplicationQuit));
}

}  // namespace Vorn::Framework::Network
