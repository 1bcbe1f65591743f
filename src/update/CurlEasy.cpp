/*
 * Wraps one libcurl easy handle for one address. The constructor sets the common options, login
 * and total time-out are added before Perform, and Perform blocks until the transfer ends, turning
 * failures into WebException. The response code and length are then read from the same handle.
 */
#include "update/CurlEasy.h"

#include <mutex>

#include "update/WebException.h"

namespace Vorn::Framework {

void CurlEasy::GlobalInit() {
    static std::once_flag once;
    // A throw leaves the flag unset, so the next request tries the initialisation again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw WebException("libcurl could not be initialised");
        }
    });
}

CurlEasy::CurlEasy(const std::string& uri, const TransferSetting::Values& setting) : _uri(uri) {
    GlobalInit();
    _handle = curl_easy_init();
    if (!_handle)
        throw WebException("libcurl could not make a request");
    // libcurl keeps this pointer and writes to it during transfers, so the buffer has to live as
    // long as the handle.
    Set(CURLOPT_ERRORBUFFER, _errorBuffer);
    Set(CURLOPT_URL, _uri.c_str());
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, setting.maxRedirects);
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(setting.connectTimeoutMs));
    // A transfer that moves no byte for the read/write time-out is dropped; a
    // total bound would cut off large files on slow links.
    long stallSeconds = static_cast<long>((setting.readWriteTimeoutMs + 999) / 1000);
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts whole seconds here, so the time-out is rounded up: 1500 ms becomes 2. Zero
    // would switch the stall check off, hence the minimum of 1.
    Set(CURLOPT_LOW_SPEED_TIME, stallSeconds < 1 ? 1L : stallSeconds);
    Set(CURLOPT_FTP_RESPONSE_TIMEOUT, stallSeconds < 1 ? 1L : stallSeconds);
    // Binary transfers (TYPE I) are libcurl's default for FTP.
    Set(CURLOPT_TRANSFERTEXT, 0L);
}

CurlEasy::~CurlEasy() {
    if (_handle)
        curl_easy_cleanup(_handle);
}

void CurlEasy::SetLogin(const std::string& userName, const std::string& password) {
    // Without a user name the password is ignored too.
    if (userName.empty())
        return;
    Set(CURLOPT_USERNAME, userName.c_str());
    Set(CURLOPT_PASSWORD, password.c_str());
}

void CurlEasy::SetTotalTimeout(std::int64_t milliseconds) {
    // Zero means no total limit to libcurl.
    Set(CURLOPT_TIMEOUT_MS, static_cast<long>(milliseconds));
}

void CurlEasy::Perform() {
    // Cleared so that the text of an earlier failure is not reported for this one.
    _errorBuffer[0] = '\0';
    CURLcode code = curl_easy_perform(_handle);
    if (code == CURLE_OK)
        return;
    // A progress callback that stops the transfer gives the first code, a write callback that
    // takes fewer bytes than offered the second.
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_WRITE_ERROR) {
        throw WebException("The request was aborted: The request was canceled.");
    }
    // libcurl gives this code only with CURLOPT_FAILONERROR on, which the constructor does not
    // set.
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = ResponseCode();
        throw WebException("The remote server returned an error: (" + std::to_string(status) + ").",
                           status);
    }
    std::string reason = _errorBuffer[0] ? _errorBuffer : curl_easy_strerror(code);
    throw WebException(reason + " (" + WebException::SafeUri(_uri) + ")", ResponseCode());
}

long CurlEasy::ResponseCode() const {
    // Stays 0 when no response arrived.
    long status = 0;
    curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::int64_t CurlEasy::ContentLength() const {
    // libcurl also reports -1 itself when the size is unknown.
    curl_off_t length = -1;
    if (curl_easy_getinfo(_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length;
}

void CurlEasy::Check(CURLcode code) const {
    if (code != CURLE_OK)
        throw WebException(std::string("libcurl option refused: ") + curl_easy_strerror(code));
}

}  // namespace Vorn::Framework
