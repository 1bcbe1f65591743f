#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "update/TransferSetting.h"

namespace Vorn::Framework {

// One libcurl easy handle with the rules every transfer of this layer keeps:
// bounded connect and stall time-outs, a bounded number of redirects (HTTP and
// HTTPS only), certificate checks, only HTTP, HTTPS and FTP, no signals (it
// runs on worker threads). One thread at a time; the handle is freed with it.
class CurlEasy {
public:
    explicit CurlEasy(const std::string& uri, const TransferSetting::Values& setting);
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Handle() const { return _handle; }
    const std::string& Uri() const { return _uri; }

    template <class T>
    void Set(CURLoption option, T value) {
        Check(curl_easy_setopt(_handle, option, value));
    }
    // The FTP login; an empty user name leaves curl's own (from the URI or anonymous).
    void SetLogin(const std::string& userName, const std::string& password);
    // A bound on the whole exchange (0: none; large downloads rely on the stall time-out).
    void SetTotalTimeout(std::int64_t milliseconds);

    // Runs the exchange; raises WebException with the reason it failed.
    void Perform();
    long ResponseCode() const;
    // The length the server announced for the body, or -1.
    std::int64_t ContentLength() const;

    // Makes sure libcurl's global state exists before any thread uses it.
    static void GlobalInit();

private:
    void Check(CURLcode code) const;

    CURL* _handle = nullptr;
    std::string _uri;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace Vorn::Framework
