#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Delegate.h"
#include "core/Singleton.h"

namespace Engine {
class WebRequest;
}

namespace Vorn {
class VornCore;
}

namespace Vorn::Framework::Network {

// One request of HttpManager: the engine request and the handler its result goes
// to. Main thread only.
class HttpRequest {
public:
    // The response code and the body, or no body when the request failed.
    using Handler = Delegate<void(int32_t, const std::optional<std::string>&)>;

    HttpRequest(std::shared_ptr<Engine::WebRequest> request, Handler handler);

    bool IsDone() const;
    // Calls the handler with the result; a failure is also written to the log.
    void DoResponseHandler();
    // Releases the engine request (aborting it when still under way).
    void Dispose();

private:
    Handler _handler;
    std::shared_ptr<Engine::WebRequest> _request;
};

// Fire-and-forget GET and form POST requests whose results reach their handlers
// on the main thread during the hub's per-frame update. Made on first use; it
// joins the hub's per-frame and quit lists (again with each new player's hub).
// Main thread only.
class HttpManager : public Singleton<HttpManager> {
public:
    static HttpManager& Instance();

    void Get(const std::string& url, HttpRequest::Handler callBack);
    void Post(const std::string& url, const std::map<std::string, std::string>& formDict,
              HttpRequest::Handler callBack);

    // Requests still waiting for their result.
    std::size_t PendingCount() const;

private:
    friend class Singleton<HttpManager>;
    HttpManager();

    void EnsureRegistered();
    void Append(std::shared_ptr<Engine::WebRequest> request, HttpRequest::Handler callBack);
    static void _Update();
    static void _OnApplicationQuit();
    void _CheckRequest();

    // Empty slots stand for requests handled during the current walk.
    std::vector<std::unique_ptr<HttpRequest>> _requestList;
    std::weak_ptr<VornCore> _hub;
};

}  // namespace Vorn::Framework::Network
