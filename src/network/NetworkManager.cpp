#include "network/NetworkManager.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/VornCore.h"
#include "engine/Player.h"
#include "network/ILocalServer.h"
#include "network/Session.h"

namespace Vorn::Framework::Network {

namespace {

// How long the settle wait sleeps between two looks.
constexpr auto SETTLE_POLL = std::chrono::microseconds(100);

struct SessionList {
    std::mutex lock;  // guards sessions, hub and localServers
    std::vector<std::shared_ptr<Session>> sessions;
    std::weak_ptr<VornCore> hub;  // the hub whose lists hold the pump and the quit step
    std::vector<ILocalServer*> localServers;
    std::atomic<uint64_t> progress{0};  // the sessions' part of ExchangeProgress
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

int NetworkManager::ExchangesInFlight() {
    int count = 0;
    for (const auto& session : Sessions())
        count += session->HasExchangeInFlight() ? 1 : 0;
    std::lock_guard lock(List().lock);
    for (const ILocalServer* server : List().localServers)
        count += server->HasExchangeInFlight() ? 1 : 0;
    return count;
}

uint64_t NetworkManager::ExchangeProgress() {
    uint64_t progress = List().progress.load();
    std::lock_guard lock(List().lock);
    for (const ILocalServer* server : List().localServers)
        progress += server->ExchangeProgress();
    return progress;
}

bool NetworkManager::WaitForExchanges(std::chrono::steady_clock::duration bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        uint64_t before = ExchangeProgress();
        if (ExchangesInFlight() == 0 && ExchangesInFlight() == 0 && ExchangeProgress() == before)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(SETTLE_POLL);
    }
}

void NetworkManager::NoteExchangeProgress() {
    List().progress.fetch_add(1);
}

void NetworkManager::AddLocalServer(ILocalServer* server) {
    std::lock_guard lock(List().lock);
    List().localServers.push_back(server);
}

void NetworkManager::RemoveLocalServer(ILocalServer* server) {
    std::lock_guard lock(List().lock);
    auto& servers = List().localServers;
    servers.erase(std::remove(servers.begin(), servers.end(), server), servers.end());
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
