#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "engine/Time.h"

namespace Engine {

// What the transfer thread fills in. The fields below `done` are written before
// `done` is set and read only after it is seen set.
struct WebRequest::Transfer {
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    int64_t responseCode = 0;
    bool networkError = false;
    std::string error;
    std::string text;
};

namespace {

std::atomic<int> s_activeTransfers{0};

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string EscapeForm(CURL* curl, const std::map<std::string, std::string>& form) {
    std::string body;
    for (const auto& [key, value] : form) {
        char* k = curl_easy_escape(curl, key.c_str(), static_cast<int>(key.size()));
        char* v = curl_easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
        if (!body.empty())
            body += '&';
        body += std::string(k ? k : "") + "=" + (v ? v : "");
        curl_free(k);
        curl_free(v);
    }
    return body;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

WebRequest::WebRequest(std::string method, std::string url, std::string body)
    : _method(std::move(method)), _url(std::move(url)), _body(std::move(body)) {}

// A request let go unfinished runs to its end unobserved; only Dispose aborts.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    return std::shared_ptr<WebRequest>(new WebRequest("GET", url, {}));
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url,
                                             const std::map<std::string, std::string>& form) {
    InitCurl();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        throw Vorn::InvalidOperationException("curl_easy_init failed");
    std::string body = EscapeForm(curl, form);
    curl_easy_cleanup(curl);
    return std::shared_ptr<WebRequest>(new WebRequest("POST", url, std::move(body)));
}

void WebRequest::SendWebRequest() {
    if (_transfer)
        throw Vorn::InvalidOperationException("The request has already been sent.");
    InitCurl();
    _transfer = std::make_shared<Transfer>();
    _sentFrame = Time::frameCount();
    s_activeTransfers.fetch_add(1);
    Vorn::ThreadPool::Shared().QueueUserWorkItem([transfer = _transfer, method = _method,
                                                  url = _url, body = _body,
                                                  timeout = _timeoutSeconds] {
        CURL* curl = curl_easy_init();
        char errorText[CURL_ERROR_SIZE] = {};
        CURLcode code = CURLE_FAILED_INIT;
        if (curl != nullptr) {
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            // Web requests reach the web only: no local files, no other protocols.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer->text);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer->abort);
            if (timeout > 0)
                curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
            if (method == "POST") {
                curl_easy_setopt(curl, CURLOPT_POST, 1L);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
            }
            code = curl_easy_perform(curl);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            transfer->responseCode = status;
            curl_easy_cleanup(curl);
        }
        if (code != CURLE_OK) {
            transfer->networkError = true;
            transfer->error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        } else if (transfer->responseCode >= 400) {
            transfer->error = "HTTP/1.1 " + std::to_string(transfer->responseCode);
        }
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
