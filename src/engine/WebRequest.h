#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/CurlEasy.h"

namespace Engine {

// An HTTP request made by the engine: GET, or POST of form fields
// (application/x-www-form-urlencoded). SendWebRequest starts it off the main
// thread and returns at once; the result shows on a later frame (isDone turns
// true no earlier than the frame after the send), as the engine's asynchronous
// operations do. Redirects are followed (10 at most); a connect takes 10 s at
// most, a stall of 30 s without a byte fails the request, and a body past
// DEFAULT_MAX_BODY_BYTES fails it as a network error. Main thread only.
// Dispose aborts a request still under way; one that is only let go runs to
// its end.
class WebRequest {
public:
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    static std::shared_ptr<WebRequest> Post(const std::string& url,
                                            const std::map<std::string, std::string>& form);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // The bound on the body kept in memory (text), unless SetMaxBodyBytes says otherwise.
    static constexpr std::int64_t DEFAULT_MAX_BODY_BYTES = 64 * 1024 * 1024;

    void SendWebRequest();
    // Body bytes taken at most (-1: no bound); set before sending.
    void SetMaxBodyBytes(std::int64_t bytes) { _policy.maxBodyBytes = bytes; }
    // Seconds before the transfer is given up (0: no limit); set before sending.
    void SetTimeout(int seconds) { _timeoutSeconds = seconds; }

    bool isDone() const;
    // The HTTP status of the response, 0 before one arrived.
    int64_t responseCode() const;
    // A response arrived with a status of 400 or more.
    bool isHttpError() const;
    // No response: the host did not resolve, the connection failed, time-out...
    bool isNetworkError() const;
    // What failed, empty when nothing did.
    std::string error() const;
    // The response body.
    const std::string& text() const;
    const std::string& url() const { return _url; }
    const std::string& method() const { return _method; }

    void Dispose();

    // Transfers sent and not yet finished, over every request (any thread).
    static int ActiveTransferCount();

private:
    struct Transfer;

    WebRequest(std::string method, std::string url, std::string body);
    const Transfer* Finished() const;

    std::string _method;
    std::string _url;
    std::string _body;
    int _timeoutSeconds = 0;
    CurlEasy::Policy _policy = DefaultPolicy();
    static CurlEasy::Policy DefaultPolicy();
    int32_t _sentFrame = -1;
    std::shared_ptr<Transfer> _transfer;  // shared with the thread that runs it
};

}  // namespace Engine
