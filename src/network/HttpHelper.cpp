#include "network/HttpHelper.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "engine/Debug.h"

namespace Vorn::Framework::Network {

namespace {

constexpr const char* CHECK_USER_AGENT =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko";
constexpr long CHECK_TIMEOUT_MS = 5000;
constexpr std::size_t SYNC_PIECE = 512;

// An easy handle set up for one GET of an http or https URL.
class CurlGet {
public:
    explicit CurlGet(const std::string& url) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        _curl = curl_easy_init();
        if (_curl == nullptr)
            throw InvalidOperationException("curl_easy_init failed");
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_ERRORBUFFER, _error);
        // Nothing but the web: a URL that names a local file or another
        // protocol is not fetched, nor is a redirect to one.
        curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    ~CurlGet() { curl_easy_cleanup(_curl); }
    CurlGet(const CurlGet&) = delete;
    CurlGet& operator=(const CurlGet&) = delete;

    CURL* Handle() { return _curl; }
    // Runs the transfer; a transfer failure raises IOException with curl's text.
    // A failure the body writer raised is passed on as it was.
    void Perform() {
        CURLcode code = curl_easy_perform(_curl);
        if (_writeFailure)
            std::rethrow_exception(_writeFailure);
        if (code != CURLE_OK)
            throw IOException(_error[0] != '\0' ? _error : curl_easy_strerror(code));
    }
    int64_t Status() {
        long status = 0;
        curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    // Stores a failure of the body writer, which must not unwind through curl.
    void SetWriteFailure(std::exception_ptr failure) { _writeFailure = std::move(failure); }

private:
    CURL* _curl = nullptr;
    char _error[CURL_ERROR_SIZE] = {};
    std::exception_ptr _writeFailure;
};

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void CreateParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent))
        std::filesystem::create_directories(parent);
}

std::string Describe(const std::exception& e) {
    return e.what();
}

}  // namespace

std::string HttpStatusName(int64_t status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "SwitchingProtocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "NonAuthoritativeInformation";
        case 204:
            return "NoContent";
        case 205:
            return "ResetContent";
        case 206:
            return "PartialContent";
        case 300:
            return "MultipleChoices";
        case 301:
            return "MovedPermanently";
        case 302:
            return "Found";
        case 303:
            return "SeeOther";
        case 304:
            return "NotModified";
        case 305:
            return "UseProxy";
        case 307:
            return "TemporaryRedirect";
        case 308:
            return "PermanentRedirect";
        case 400:
            return "BadRequest";
        case 401:
            return "Unauthorized";
        case 402:
            return "PaymentRequired";
        case 403:
            return "Forbidden";
        case 404:
            return "NotFound";
        case 405:
            return "MethodNotAllowed";
        case 406:
            return "NotAcceptable";
        case 407:
            return "ProxyAuthenticationRequired";
        case 408:
            return "RequestTimeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "LengthRequired";
        case 412:
            return "PreconditionFailed";
        case 413:
            return "RequestEntityTooLarge";
        case 414:
            return "RequestUriTooLong";
        case 415:
            return "UnsupportedMediaType";
        case 416:
            return "RequestedRangeNotSatisfiable";
        case 417:
            return "ExpectationFailed";
        case 426:
            return "UpgradeRequired";
        case 429:
            return "TooManyRequests";
        case 500:
            return "InternalServerError";
        case 501:
            return "NotImplemented";
        case 502:
            return "BadGateway";
        case 503:
            return "ServiceUnavailable";
        case 504:
            return "GatewayTimeout";
        case 505:
            return "HttpVersionNotSupported";
        default:
            return std::to_string(status);
    }
}

HttpHelper::HttpHelper(std::string localPath, std::string remoteUrl, std::string tag,
                       CompleteFunction nextFunc)
    : path(std::move(localPath)),
      httpUrl(std::move(remoteUrl)),
      tag(std::move(tag)),
      completeFunction(std::move(nextFunc)) {}

bool HttpHelper::CheckPathState(const std::string& url) {
    try {
        CurlGet get(url);
        curl_easy_setopt(get.Handle(), CURLOPT_USERAGENT, CHECK_USER_AGENT);
        curl_easy_setopt(get.Handle(), CURLOPT_TIMEOUT_MS, CHECK_TIMEOUT_MS);
        curl_easy_setopt(get.Handle(), CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(get.Handle(), CURLOPT_WRITEFUNCTION, &DiscardBody);
        get.Perform();
        int64_t status = get.Status();
        if (status == 200)
            return true;
        Engine::Debug::Log("error code :" + HttpStatusName(status));
        return false;
    } catch (const std::exception& e) {
        Engine::Debug::Log(Describe(e));
        return false;
    }
}

namespace {

// The background download: writes the body of a 200 answer to the file, in
// pieces of up to 1024 bytes, each flushed before the next.
struct AsyncDownload {
    std::string path;
    std::string httpUrl;
    std::string tag;
    HttpHelper::CompleteFunction completeFunction;
    CurlGet* get = nullptr;
    std::unique_ptr<WebReqState> state;
    bool refused = false;  // a status other than 200: the body is not wanted

    void Complete(bool success) const {
        if (completeFunction)
            completeFunction(success, tag);
    }

    // Made at the first piece of a 200 answer (or at its end when it is empty).
    void OpenState() {
        state = std::make_unique<WebReqState>();
        state->WebResponse = 200;
        state->fs.open(path, std::ios::binary | std::ios::trunc);
        if (!state->fs)
            throw IOException("Could not create the file " + path);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<AsyncDownload*>(user);
        std::size_t total = size * count;
        try {
            if (!self.state) {
                if (self.get->Status() != 200) {
                    self.refused = true;
                    return 0;
                }
                self.OpenState();
            }
            for (std::size_t at = 0; at < total;) {
                std::size_t piece = std::min<std::size_t>(WebReqState::BufferSize, total - at);
                std::memcpy(self.state->Buffer.data(), data + at, piece);
                self.state->fs.write(reinterpret_cast<const char*>(self.state->Buffer.data()),
                                     static_cast<std::streamsize>(piece));
                self.state->fs.flush();
                if (!self.state->fs)
                    throw IOException("Could not write the file " + self.path);
                at += piece;
            }
            return total;
        } catch (...) {
            self.get->SetWriteFailure(std::current_exception());
            return 0;
        }
    }

    void Run() {
        try {
            CurlGet transfer(httpUrl);
            get = &transfer;
            curl_easy_setopt(transfer.Handle(), CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEFUNCTION, &AsyncDownload::OnBody);
            curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEDATA, this);
            try {
                transfer.Perform();
            } catch (const std::exception& e) {
                if (!refused) {
                    if (state) {
                        // The answer was 200 but its body or the file failed midway.
                        Engine::Debug::LogError("error:" + Describe(e));
                    } else {
                        Engine::Debug::LogError(httpUrl + " : " + Describe(e));
                    }
                    Complete(false);
                    return;
                }
            }
            int64_t status = transfer.Status();
            if (refused || status != 200) {
                Engine::Debug::LogError("Download error:" + tag + " " + HttpStatusName(status));
                Complete(false);
                return;
            }
            if (!state)
                OpenState();
            state->fs.close();
            Complete(true);
        } catch (const std::exception& e) {
            Engine::Debug::LogError("error:" + Describe(e));
            Complete(false);
        }
    }
};

}  // namespace

void HttpHelper::AsyDownLoad() {
    try {
        CreateParentDirectory(path);
        auto download = std::make_shared<AsyncDownload>();
        download->path = path;
        download->httpUrl = httpUrl;
        download->tag = tag;
        download->completeFunction = completeFunction;
        ThreadPool::Shared().QueueUserWorkItem([download] { download->Run(); });
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

namespace {

struct SyncBody {
    std::ofstream* file;
    CurlGet* get;
    std::string path;

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<SyncBody*>(user);
        std::size_t total = size * count;
        try {
            int64_t status = self.get->Status();
            if (status >= 400) {
                throw IOException("The remote server returned an error: (" +
                                  std::to_string(status) + ") " + HttpStatusName(status) + ".");
            }
            for (std::size_t at = 0; at < total; at += SYNC_PIECE) {
                self.file->write(data + at,
                                 static_cast<std::streamsize>(std::min(SYNC_PIECE, total - at)));
            }
            if (!*self.file)
                throw IOException("Could not write the file " + self.path);
            return total;
        } catch (...) {
            self.get->SetWriteFailure(std::current_exception());
            return 0;
        }
    }
};

}  // namespace

bool HttpHelper::SyncDownLoad() {
    bool result = false;
    std::ofstream file;
    try {
        std::filesystem::remove(path);
        CreateParentDirectory(path);
        file.open(path, std::ios::binary | std::ios::trunc);
        if (!file)
            throw IOException("Could not create the file " + path);
        CurlGet get(httpUrl);
        SyncBody body{&file, &get, path};
        curl_easy_setopt(get.Handle(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(get.Handle(), CURLOPT_WRITEFUNCTION, &SyncBody::OnBody);
        curl_easy_setopt(get.Handle(), CURLOPT_WRITEDATA, &body);
        get.Perform();
        int64_t status = get.Status();
        if (status >= 400) {
            // An error answer without a body.
            throw IOException("The remote server returned an error: (" + std::to_string(status) +
                              ") " + HttpStatusName(status) + ".");
        }
        file.close();
        result = true;
    } catch (const std::exception& e) {
        if (file.is_open())
            file.close();
        Engine::Debug::LogException(e);
        Engine::Debug::LogError(Describe(e));
        result = false;
    }
    if (completeFunction)
        completeFunction(result, tag);
    return result;
}

}  // namespace Vorn::Framework::Network
