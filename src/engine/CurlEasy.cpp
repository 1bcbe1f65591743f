/*
 * Runs a transfer on a libcurl easy handle and turns its outcome into headers, body pieces and
 * exceptions. The constructor applies the policy and registers static callbacks with this object
 * as their user pointer; Perform then blocks while libcurl calls them. OnBody and OnProgress keep
 * an exception in _writeFailure and stop the transfer, and Perform rethrows it once libcurl has
 * returned. The writer, abort check and login belong before Perform; the headers, byte count and
 * response code describe its latest run.
 */
#include "engine/CurlEasy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "base/Exceptions.h"
#include "engine/WebException.h"

namespace Engine {

namespace {

constexpr const char* ABORTED = "The request was aborted: The request was canceled.";

long Seconds(std::int64_t milliseconds) {
    // Rounds up, as the libcurl options fed from here take whole seconds: 1500 ms gives 2499 /
    // 1000 = 2.
    long seconds = static_cast<long>((milliseconds + 999) / 1000);
    return seconds < 1 ? 1L : seconds;
}

std::string TooLarge(const std::string& uri, std::int64_t limit) {
    return "The answer from " + WebException::SafeUri(uri) + " is larger than the " +
           std::to_string(limit) + " bytes allowed";
}

}  // namespace

void CurlEasy::GlobalInit() {
    static std::once_flag once;
    // If the initialisation throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw WebException("libcurl could not be initialised");
    });
}

CurlEasy::CurlEasy(const std::string& uri, const Policy& policy) : _uri(uri), _policy(policy) {
    GlobalInit();
    _handle = curl_easy_init();
    if (!_handle)
        throw WebException("libcurl could not make a request");
    // The buffer is a member because libcurl keeps the pointer and may write to it for as long as
    // the handle uses it.
    Set(CURLOPT_ERRORBUFFER, _errorBuffer);
    Set(CURLOPT_URL, _uri.c_str());
    Set(CURLOPT_NOSIGNAL, 1L);
    // Nothing else: a URL naming a local file or another scheme is not fetched.
    Set(CURLOPT_PROTOCOLS_STR, _policy.protocols.c_str());
    Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Set(CURLOPT_FOLLOWLOCATION, _policy.maxRedirects > 0 ? 1L : 0L);
    Set(CURLOPT_MAXREDIRS, _policy.maxRedirects);
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_policy.connectTimeoutMs));
    if (_policy.stallTimeoutMs > 0) {
        // Together with the time below: a speed under 1 byte per second for the whole stall period
        // ends the transfer. The default 30000 ms gives 30 seconds.
        Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        Set(CURLOPT_LOW_SPEED_TIME, Seconds(_policy.stallTimeoutMs));
        // Bounds the wait for an FTP server's reply to a command, which is separate from the speed
        // of the data.
        Set(CURLOPT_FTP_RESPONSE_TIMEOUT, Seconds(_policy.stallTimeoutMs));
    }
    if (_policy.totalTimeoutMs > 0)
        Set(CURLOPT_TIMEOUT_MS, static_cast<long>(_policy.totalTimeoutMs));
    // An announced length past the bound is refused before any byte is taken.
    if (_policy.maxBodyBytes >= 0)
        Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_policy.maxBodyBytes));
    // Binary transfers (TYPE I) are libcurl's default for FTP.
    Set(CURLOPT_TRANSFERTEXT, 0L);
    Set(CURLOPT_WRITEFUNCTION, &CurlEasy::OnBody);
    // libcurl keeps this address, so the object must stay where it is; with copying deleted it
    // cannot be moved either.
    Set(CURLOPT_WRITEDATA, this);
    Set(CURLOPT_HEADERFUNCTION, &CurlEasy::OnHeader);
    Set(CURLOPT_HEADERDATA, this);
}

CurlEasy::~CurlEasy() {
    if (_handle)
        curl_easy_cleanup(_handle);
}

void CurlEasy::SetAbortCheck(AbortCheck check) {
    _abortCheck = std::move(check);
    // libcurl calls the progress function only while NOPROGRESS is 0, so passing an empty check
    // turns the calls off again.
    Set(CURLOPT_NOPROGRESS, _abortCheck ? 0L : 1L);
    Set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::OnProgress);
    Set(CURLOPT_XFERINFODATA, this);
}

void CurlEasy::SetLogin(const std::string& userName, const std::string& password) {
    if (userName.empty())
        return;
    // libcurl copies string options, so the arguments need not outlive this call.
    Set(CURLOPT_USERNAME, userName.c_str());
    Set(CURLOPT_PASSWORD, password.c_str());
}

// Returning a count other than the one offered makes libcurl end the transfer with a write error;
// the stops below return 0 for that reason.
std::size_t CurlEasy::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<CurlEasy*>(user);
    std::size_t bytes = size * count;
    // Nothing may unwind through libcurl: the failure is kept for Perform.
    try {
        if (self._abortCheck && self._abortCheck())
            return 0;
        std::int64_t total = self._bodyBytes + static_cast<std::int64_t>(bytes);
        // Tested before the writer sees the piece: with a bound of 100 and 90 bytes taken, a piece
        // of 16 makes 106 and none of it is written.
        if (self._policy.maxBodyBytes >= 0 && total > self._policy.maxBodyBytes)
            throw Vorn::IOException(TooLarge(self._uri, self._policy.maxBodyBytes));
        if (self._bodyWriter && !self._bodyWriter(std::string_view(data, bytes)))
            return 0;
        // Counted only after the writer has accepted the piece.
        self._bodyBytes = total;
    } catch (...) {
        self._writeFailure = std::current_exception();
        return 0;
    }
    return bytes;
}

std::size_t CurlEasy::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<CurlEasy*>(user);
    std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    // A status line starts a response of its own (the next one after a redirect).
    if (line.starts_with("HTTP/"))
        self._headers.clear();
    std::size_t colon = line.find(':');
    // A line without a colon, such as the blank one that ends the headers, is not stored but still
    // reported as consumed, or libcurl would stop.
    if (colon == std::string_view::npos)
        return bytes;
    std::string name(line.substr(0, colon));
    // HTTP field names ignore case, so they are stored in lower case for Header to compare. Taking
    // unsigned char keeps bytes above 127 within the range tolower accepts.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = line.substr(colon + 1);
    // Cuts the blanks and the line end around the value: "Content-Length: 42\r\n" is stored as
    // "content-length" with "42".
    std::size_t first = value.find_first_not_of(" \t");
    std::size_t last = value.find_last_not_of("\r\n \t");
    value = first == std::string_view::npos ? std::string_view()
                                            : value.substr(first, last - first + 1);
    self._headers.emplace_back(std::move(name), std::string(value));
    return bytes;
}

std::string CurlEasy::Header(std::string_view lowerName) const {
    // Searched from the back, so the last of several headers with the same name wins.
    for (auto it = _headers.rbegin(); it != _headers.rend(); ++it) {
        if (it->first == lowerName)
            return it->second;
    }
    return {};
}

std::int64_t CurlEasy::RangeStart() const {
    std::string range = Header("content-range");
    if (!range.starts_with("bytes"))
        return -1;
    std::size_t digits = range.find_first_of("0123456789");
    if (digits == std::string::npos)
        return -1;
    return std::strtoll(range.c_str() + digits, nullptr, 10);
}

// A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform reports as an
// abort unless an exception was kept here.
int CurlEasy::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& self = *static_cast<CurlEasy*>(user);
    try {
        return self._abortCheck && self._abortCheck() ? 1 : 0;
    } catch (...) {
        self._writeFailure = std::current_exception();
        return 1;
    }
}

void CurlEasy::Perform() {
    // Clears what an earlier run left, so a second Perform on this object does not report its
    // failure, count or headers.
    _errorBuffer[0] = '\0';
    _writeFailure = nullptr;
    _bodyBytes = 0;
    _headers.clear();
    CURLcode code = curl_easy_perform(_handle);
    // Looked at before the code, which would tell only of a write error or an abort and hide the
    // cause.
    if (_writeFailure)
        std::rethrow_exception(_writeFailure);
    if (code == CURLE_OK)
        return;
    // With no exception kept, a true from the abort check or a false from the writer ends up here.
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_WRITE_ERROR)
        throw WebException(ABORTED);
    // This is libcurl refusing an announced length; OnBody raises the same message for bytes that
    // arrive past the bound.
    if (code == CURLE_FILESIZE_EXCEEDED)
        throw Vorn::IOException(TooLarge(_uri, _policy.maxBodyBytes));
    // libcurl gives this code only when CURLOPT_FAILONERROR was turned on through Set. Without it
    // a 404 is a completed exchange, and the caller has to look at ResponseCode.
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = ResponseCode();
        throw WebException("The remote server returned an error: (" + std::to_string(status) + ").",
                           status);
    }
    // The buffer has the more exact text but can be empty, and then the general text for the code
    // is used.
    std::string reason = _errorBuffer[0] ? _errorBuffer : curl_easy_strerror(code);
    throw WebException(reason + " (" + WebException::SafeUri(_uri) + ")", ResponseCode());
}

long CurlEasy::ResponseCode() const {
    // Remains 0 when no response code was received.
    long status = 0;
    curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::int64_t CurlEasy::ContentLength() const {
    // libcurl also gives -1 itself when the length is not known.
    curl_off_t length = -1;
    if (curl_easy_getinfo(_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length;
}

std::string CurlEasy::Escape(std::string_view text) {
    GlobalInit();
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        throw Vorn::InvalidOperationException("curl_easy_escape failed");
    // The text belongs to libcurl, so it is copied before curl_free gives it back.
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string CurlEasy::Unescape(std::string_view text) {
    GlobalInit();
    int length = 0;
    char* plain = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (!plain)
        throw Vorn::InvalidOperationException("curl_easy_unescape failed");
    // Built from the reported length because %00 decodes to a zero byte, which would otherwise cut
    // the text short.
    std::string result(plain, static_cast<std::size_t>(length));
    curl_free(plain);
    return result;
}

void CurlEasy::Check(CURLcode code) const {
    if (code != CURLE_OK)
        throw WebException(std::string("libcurl option refused: ") + curl_easy_strerror(code));
}

}  // namespace Engine
