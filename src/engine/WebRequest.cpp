/*
 * Runs an HTTP exchange on the shared thread pool while the main thread polls for its outcome.
 * SendWebRequest copies what the transfer needs into a work item; the worker fills the Transfer
 * and sets done last. The result getters go through isDone, so they never show a partial result.
 * The worker holds its own share of the Transfer, which lets the request be destroyed before the
 * work ends.
 */
#include "engine/WebRequest.h"

#include <atomic>
#include <mutex>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "engine/CurlEasy.h"
#include "engine/Time.h"

namespace Engine {

// What the transfer thread fills in. The fields below `done` are written before
// `done` is set and read only after it is seen set.
struct WebRequest::Transfer {
    // Goes the other way from the rest: Dispose sets it and the worker polls it.
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    int64_t responseCode = 0;
    bool networkError = false;
    std::string error;
    std::string text;
};

namespace {

std::atomic<int> s_activeTransfers{0};

std::string EscapeForm(const std::map<std::string, std::string>& form) {
    std::string body;
    for (const auto& [key, value] : form) {
        if (!body.empty())
            body += '&';
        body += CurlEasy::Escape(key) + "=" + CurlEasy::Escape(value);
    }
    return body;
}

}  // namespace

CurlEasy::Policy WebRequest::DefaultPolicy() {
    CurlEasy::Policy policy;
    policy.maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
    return policy;
}

WebRequest::WebRequest(std::string method, std::string url, std::string body)
    : _method(std::move(method)), _url(std::move(url)), _body(std::move(body)) {}

// A request let go unfinished runs to its end unobserved; only Dispose aborts.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    return std::shared_ptr<WebRequest>(new WebRequest("GET", url, {}));
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url,
                                             const std::map<std::string, std::string>& form) {
    std::string body = EscapeForm(form);
    return std::shared_ptr<WebRequest>(new WebRequest("POST", url, std::move(body)));
}

void WebRequest::SendWebRequest() {
    // _transfer is never cleared, so a request can be sent once only, even after it finished or
    // was disposed.
    if (_transfer)
        throw Vorn::InvalidOperationException("The request has already been sent.");
    _transfer = std::make_shared<Transfer>();
    _sentFrame = Time::frameCount();
    CurlEasy::Policy policy = _policy;
    // 5 seconds become 5000 ms, widened first so that a large value does not overflow int. Zero or
    // less keeps the policy's own limit.
    if (_timeoutSeconds > 0)
        policy.totalTimeoutMs = static_cast<std::int64_t>(_timeoutSeconds) * 1000;
    s_activeTransfers.fetch_add(1);
    // The work item captures copies and never this, since the request may be gone by the time it
    // runs.
    Vorn::ThreadPool::Shared().QueueUserWorkItem(
        [transfer = _transfer, method = _method, url = _url, body = _body, policy] {
            try {
                CurlEasy curl(url, policy);
                curl.SetBodyWriter([&transfer](std::string_view piece) {
                    transfer->text.append(piece);
                    return true;
                });
                curl.SetAbortCheck([&transfer] { return transfer->abort.load(); });
                if (method == "POST") {
                    curl.Set(CURLOPT_POST, 1L);
                    // The size has to be set before the body: curl copies the body at once, and
                    // without a size would measure it up to the first zero byte.
                    curl.Set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                    curl.Set(CURLOPT_COPYPOSTFIELDS, body.c_str());
                }
                try {
                    curl.Perform();
                } catch (...) {
                    // Keeps a status that arrived before the transfer failed; it can only be read
                    // here, while curl still exists.
                    transfer->responseCode = curl.ResponseCode();
                    throw;
                }
                transfer->responseCode = curl.ResponseCode();
                // Such an answer still counts as a response: error reads "HTTP/1.1 404",
                // networkError stays false and the body is kept.
                if (transfer->responseCode >= 400)
                    transfer->error = "HTTP/1.1 " + std::to_string(transfer->responseCode);
            } catch (const std::exception& e) {
                transfer->networkError = true;
                transfer->error = e.what();
                // Drops whatever part of the body came in before the failure.
                transfer->text.clear();
            }
            // The release store pairs with the acquire load in Finished, which makes the plain
            // fields written above visible to the main thread.
            transfer->done.store(true, std::memory_order_release);
            s_activeTransfers.fetch_sub(1);
        });
}

const WebRequest::Transfer* WebRequest::Finished() const {
    if (!_transfer || !_transfer->done.load(std::memory_order_acquire))
        return nullptr;
    return _transfer.get();
}

bool WebRequest::isDone() const {
    // A transfer that ends within its sending frame is held back: sent in frame 7, it shows from
    // frame 8 on.
    return Finished() != nullptr && Time::frameCount() > _sentFrame;
}

int64_t WebRequest::responseCode() const {
    return isDone() ? Finished()->responseCode : 0;
}

bool WebRequest::isHttpError() const {
    return isDone() && !Finished()->networkError && Finished()->responseCode >= 400;
}

bool WebRequest::isNetworkError() const {
    return isDone() && Finished()->networkError;
}

std::string WebRequest::error() const {
    return isDone() ? Finished()->error : std::string();
}

const std::string& WebRequest::text() const {
    // Static, so that the reference returned before the result is in stays valid.
    static const std::string empty;
    return isDone() ? Finished()->text : empty;
}

int WebRequest::ActiveTransferCount() {
    return s_activeTransfers.load();
}

void WebRequest::Dispose() {
    if (_transfer)
        _transfer->abort.store(true);
}

}  // namespace Engine
