/*
 * Sends web requests and delivers their results by polling once per frame. Get and Post start the
 * engine request at once and put it in a list; the hub's update callback walks that list, and each
 * finished request leaves it, calls its handler and is disposed. Joining the hub is retried at
 * each access through Instance and each append, because the hub may not exist yet or may have been
 * replaced.
 */
#include "network/HttpManager.h"

#include "core/VornCore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/WebRequest.h"

namespace Vorn::Framework::Network {

HttpRequest::HttpRequest(std::shared_ptr<Engine::WebRequest> request, Handler handler)
    : _handler(std::move(handler)), _request(std::move(request)) {}

// False after Dispose too, as there is no request left to ask.
bool HttpRequest::IsDone() const {
    return _request && _request->isDone();
}

// Needs a live request, so it must run before Dispose; _CheckRequest ensures this by testing
// IsDone first. An HTTP error status counts as a failure and its body is not passed on.
void HttpRequest::DoResponseHandler() {
    auto code = static_cast<int32_t>(_request->responseCode());
    if (_request->isHttpError() || _request->isNetworkError()) {
        // Read before the handler runs, so the log shows the state that led into this branch.
        bool httpError = _request->isHttpError();
        bool networkError = _request->isNetworkError();
        if (_handler)
            _handler(code, std::nullopt);
        Engine::Debug::Log("_request.responseCode : " + std::to_string(code) +
                           " isHttpError: " + (httpError ? "True" : "False") +
                           " isNetworkError\xEF\xBC\x9A " + (networkError ? "True" : "False"));
        return;
    }
    if (_handler)
        _handler(code, _request->text());
}

// May be called twice: the pointer is cleared, so the second call does nothing.
void HttpRequest::Dispose() {
    if (_request)
        _request->Dispose();
    _request.reset();
}

HttpManager& HttpManager::Instance() {
    HttpManager& manager = Singleton<HttpManager>::Instance();
    manager.EnsureRegistered();
    return manager;
}

HttpManager::HttpManager() {
    EnsureRegistered();
}

void HttpManager::EnsureRegistered() {
    // Without a player there is no hub yet; the next use tries again.
    if (Engine::Player::Current() == nullptr)
        return;
    std::shared_ptr<VornCore> hub = VornCore::Instance();
    // An expired hub locks to null and differs from the current one, so a new hub is joined, while
    // the same hub is joined only once. The weak pointer keeps no old hub alive.
    if (_hub.lock() == hub)
        return;
    _hub = hub;
    hub->RegisterUpdate(VornCore::Callback(&HttpManager::_Update));
    hub->RegisterOnApplicationQuit(VornCore::Callback(&HttpManager::_OnApplicationQuit));
}

void HttpManager::Get(const std::string& url, HttpRequest::Handler callBack) {
    auto request = Engine::WebRequest::Get(url);
    request->SendWebRequest();
    Append(std::move(request), std::move(callBack));
}

void HttpManager::Post(const std::string& url, const std::map<std::string, std::string>& formDict,
                       HttpRequest::Handler callBack) {
    auto request = Engine::WebRequest::Post(url, formDict);
    request->SendWebRequest();
    Append(std::move(request), std::move(callBack));
}

void HttpManager::Append(std::shared_ptr<Engine::WebRequest> request,
                         HttpRequest::Handler callBack) {
    EnsureRegistered();
    _requestList.push_back(std::make_unique<HttpRequest>(std::move(request), std::move(callBack)));
}

std::size_t HttpManager::PendingCount() const {
    std::size_t count = 0;
    for (const auto& request : _requestList)
        count += request ? 1 : 0;
    return count;
}

// Goes to the singleton directly, without the registration step of Instance, since the hub is
// already calling.
void HttpManager::_Update() {
    Singleton<HttpManager>::Instance()._CheckRequest();
}

// Drops waiting requests without calling their handlers.
void HttpManager::_OnApplicationQuit() {
    Singleton<HttpManager>::Instance()._requestList.clear();
}

void HttpManager::_CheckRequest() {
    // By index against the current length: a handler may issue new requests.
    for (std::size_t i = 0; i < _requestList.size(); ++i) {
        // A slot can be empty on arrival when a handler threw during an earlier walk and the
        // clean-up below was skipped.
        if (!_requestList[i] || !_requestList[i]->IsDone())
            continue;
        // Out of the list before the handler runs, so a handler that fails is not
        // called again on the next frame.
        std::unique_ptr<HttpRequest> request = std::move(_requestList[i]);
        request->DoResponseHandler();
        request->Dispose();
    }
    // Back to front, so an erase shifts only slots already examined and the remaining requests
    // keep their order.
    for (std::size_t i = _requestList.size(); i-- > 0;) {
        if (!_requestList[i])
            _requestList.erase(_requestList.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace Vorn::Framework::Network
