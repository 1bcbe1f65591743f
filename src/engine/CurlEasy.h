#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// One libcurl easy handle, the only one in the program: the engine's web
// requests, the network layer's HTTP helpers and the update layer's HTTP and
// FTP transfers each make one with their own Policy. Whatever the policy,
// certificates are checked, no signals are used (transfers run on worker
// threads), redirects stay on http/https, and a failure of the body writer
// ends the transfer and is raised by Perform as it was thrown. One thread at a
// time; the handle is freed with the object.
class CurlEasy {
public:
    // What a transfer may do, as plain values each user fills from its own rules.
    struct Policy {
        // Schemes the URL may name (libcurl's list form, e.g. "http,https,ftp").
        std::string protocols = "http,https";
        // Redirects followed at most (0: a redirect is the answer, not followed).
        long maxRedirects = 10;
        std::int64_t connectTimeoutMs = 10000;
        // A transfer that moves no byte for this long is dropped (0: never).
        std::int64_t stallTimeoutMs = 30000;
        // A bound on the whole exchange (0: none; large files rely on the stall bound).
        std::int64_t totalTimeoutMs = 0;
        // Body bytes taken at most; an announced or received body past it fails (-1: no bound).
        std::int64_t maxBodyBytes = -1;
    };

    // Takes each piece of the body; false stops the transfer quietly (Perform
    // then raises an aborted WebException), a throw stops it with that failure.
    using BodyWriter = std::function<bool(std::string_view piece)>;
    // Asked now and then while the transfer runs; true ends it as aborted.
    using AbortCheck = std::function<bool()>;

    CurlEasy(const std::string& uri, const Policy& policy);
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    const std::string& Uri() const { return _uri; }
    const Policy& GetPolicy() const { return _policy; }

    // Options beyond the policy (method, range, upload source, FTP commands).
    template <class T>
    void Set(CURLoption option, T value) {
        Check(curl_easy_setopt(_handle, option, value));
    }
    void SetBodyWriter(BodyWriter writer) { _bodyWriter = std::move(writer); }
    void SetAbortCheck(AbortCheck check);
    // The FTP login; an empty user name leaves curl's own (from the URI or anonymous).
    void SetLogin(const std::string& userName, const std::string& password);

    // Runs the exchange. Raises the body writer's failure when it threw, else
    // WebException with the reason the exchange failed.
    void Perform();
    long ResponseCode() const;
    // The length the server announced for the body, or -1.
    std::int64_t ContentLength() const;
    // A header of the final response (after redirects) by its lower-case name;
    // empty when it has none.
    std::string Header(std::string_view lowerName) const;
    // Where the body of a 206 answer starts ("Content-Range: bytes a-b/c"), or -1.
    std::int64_t RangeStart() const;
    // Body bytes handed to the writer so far.
    std::int64_t BodyBytes() const { return _bodyBytes; }

    // A form field's text in application/x-www-form-urlencoded escaping.
    static std::string Escape(std::string_view text);
    // The text of a percent-encoded URL part ("a%20b" gives "a b").
    static std::string Unescape(std::string_view text);
    // Makes sure libcurl's global state exists before any thread uses it.
    static void GlobalInit();

private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    void Check(CURLcode code) const;

    CURL* _handle = nullptr;
    std::string _uri;
    Policy _policy;
    BodyWriter _bodyWriter;
    std::vector<std::pair<std::string, std::string>> _headers;  // of the final response
    AbortCheck _abortCheck;
    std::int64_t _bodyBytes = 0;
    std::exception_ptr _writeFailure;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace Engine
