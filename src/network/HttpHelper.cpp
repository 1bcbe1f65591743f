/*
 * Tests whether a URL answers 200 and downloads a URL into a local file, either on the calling
 * thread or on a pool thread. Both downloads stream: a body writer is set on the transfer, Perform
 * drives it, and the status is checked once more afterwards because an answer without a body never
 * reaches the writer. The background path copies the helper's fields into a job of its own, which
 * opens the file only after seeing a 200. Failures during a transfer become log lines and a false
 * result instead of exceptions for the caller.
 */
#include "network/HttpHelper.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "engine/CurlEasy.h"
#include "engine/Debug.h"

namespace Vorn::Framework::Network {

namespace {

// Sent by CheckPathState alone; the two downloads set no user agent of their own.
constexpr const char* CHECK_USER_AGENT =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko";
// Milliseconds for the whole probe, because CheckPathState blocks its caller for that long at
// worst.
constexpr std::int64_t CHECK_TIMEOUT_MS = 5000;
// Bytes per write call in SyncDownLoad; the background download uses WebReqState::BufferSize
// instead.
constexpr std::size_t SYNC_PIECE = 512;

// A GET of an http or https URL with the engine's web-request rules (time-outs,
// redirects), as "the platform's defaults" for these downloads.
Engine::CurlEasy::Policy DownloadPolicy() {
    return Engine::CurlEasy::Policy{};
}

// Makes all missing levels above the file: for "a/b/c.bin" that is "a/b". A bare file name has an
// empty parent and needs no directory. Errors of the filesystem calls are thrown, so callers run
// it inside their try block.
void CreateParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent))
        std::filesystem::create_directories(parent);
}

std::string Describe(const std::exception& e) {
    return e.what();
}

}  // namespace

// Maps by exact number, without falling back to the class of the status: 404 gives "NotFound",
// while 418 has no entry and gives "418".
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

// Every outcome but a 200 is false, including a redirect, a time-out and a malformed answer that
// makes the transfer throw. Callers cannot tell these apart from the result; only the log line
// differs.
bool HttpHelper::CheckPathState(const std::string& url) {
    try {
        Engine::CurlEasy::Policy policy;
        // With no redirects followed, a 301 or 302 is judged by its own status and not by that of
        // its target.
        policy.maxRedirects = 0;
        policy.totalTimeoutMs = CHECK_TIMEOUT_MS;
        Engine::CurlEasy get(url, policy);
        get.Set(CURLOPT_USERAGENT, CHECK_USER_AGENT);
        get.Perform();
        int64_t status = get.ResponseCode();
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
    std::unique_ptr<WebReqState> state;
    bool refused = false;  // a status other than 200: the body is not wanted

    // Hands back the tag with the result, so one callback can serve several downloads. An empty
    // delegate is allowed and skipped.
    void Complete(bool success) const {
        if (completeFunction)
            completeFunction(success, tag);
    }

    // Made at the first piece of a 200 answer (or at its end when it is empty).
    void OpenState() {
        // Opening truncates, so this must wait until the status is known to be 200: a refused or
        // unreachable download then leaves an existing file as it was.
        state = std::make_unique<WebReqState>();
        state->WebResponse = 200;
        state->fs.open(path, std::ios::binary | std::ios::trunc);
        if (!state->fs)
            throw IOException("Could not create the file " + path);
    }

    // Receives the body piece by piece during Perform. Returning false declines the rest, and a
    // file error is thrown as an IOException.
    bool Write(Engine::CurlEasy& transfer, std::string_view data) {
        // A missing state marks the first piece, so the status is examined once per download.
        if (!state) {
            if (transfer.ResponseCode() != 200) {
                // Set before declining, so that Run can tell an exception caused by this
                // deliberate stop from a real transfer failure.
                refused = true;
                return false;
            }
            OpenState();
        }
        // The size of a received block is independent of the buffer: 2500 bytes go out as 1024,
        // 1024 and 452.
        for (std::size_t at = 0; at < data.size();) {
            std::size_t piece = std::min<std::size_t>(WebReqState::BufferSize, data.size() - at);
            std::memcpy(state->Buffer.data(), data.data() + at, piece);
            state->fs.write(reinterpret_cast<const char*>(state->Buffer.data()),
                            static_cast<std::streamsize>(piece));
            // The flush makes a write error show in the stream state now, at the piece that caused
            // it, and not at the final close.
            state->fs.flush();
            if (!state->fs)
                throw IOException("Could not write the file " + path);
            at += piece;
        }
        return true;
    }

    // Runs the whole job on the pool thread. The outer catch also covers a failure to set up the
    // transfer or to create the file for an empty body, so these are reported as false too.
    void Run() {
        try {
            Engine::CurlEasy transfer(httpUrl, DownloadPolicy());
            transfer.SetBodyWriter(
                [this, &transfer](std::string_view data) { return Write(transfer, data); });
            try {
                transfer.Perform();
            } catch (const std::exception& e) {
                // A refused answer is not reported here; it falls through to the status check
                // below, whose message names the status.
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
            // Needed even without an exception: an error answer with an empty body never calls
            // Write and so never sets refused.
            int64_t status = transfer.ResponseCode();
            if (refused || status != 200) {
                Engine::Debug::LogError("Download error:" + tag + " " + HttpStatusName(status));
                Complete(false);
                return;
            }
            // A 200 with an empty body has not opened the file yet; this leaves an empty file as
            // its result.
            if (!state)
                OpenState();
            // Closed before reporting, so the callback can open or move the finished file.
            state->fs.close();
            Complete(true);
        } catch (const std::exception& e) {
            Engine::Debug::LogError("error:" + Describe(e));
            Complete(false);
        }
    }
};

}  // namespace

// Creates the directory on the calling thread, then queues the transfer.
void HttpHelper::AsyDownLoad() {
    try {
        CreateParentDirectory(path);
        // The job owns copies of the fields, and the queued lambda shares ownership of the job, so
        // this HttpHelper may be changed or destroyed while the download is still running.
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

// Accepts any final status below 400, whereas the background download accepts 200 alone. The
// callback runs on the calling thread before the return.
bool HttpHelper::SyncDownLoad() {
    bool result = false;
    // Declared outside the try block so that the handler can still close it.
    std::ofstream file;
    try {
        // Does nothing when the file is absent. The old copy goes before the request is made, so
        // it does not survive a failed download.
        std::filesystem::remove(path);
        CreateParentDirectory(path);
        file.open(path, std::ios::binary | std::ios::trunc);
        DiskChanges::Note();
        if (!file)
            throw IOException("Could not create the file " + path);
        Engine::CurlEasy get(httpUrl, DownloadPolicy());
        get.SetBodyWriter([&](std::string_view data) {
            int64_t status = get.ResponseCode();
            // Checked before writing so that the text of an error page never lands in the file. A
            // 404 gives the message "(404) NotFound." after the fixed text.
            if (status >= 400) {
                throw IOException("The remote server returned an error: (" +
                                  std::to_string(status) + ") " + HttpStatusName(status) + ".");
            }
            // A block of 1300 bytes is written as 512, 512 and 276.
            for (std::size_t at = 0; at < data.size(); at += SYNC_PIECE) {
                file.write(data.data() + at,
                           static_cast<std::streamsize>(std::min(SYNC_PIECE, data.size() - at)));
            }
            // One check after the loop is enough, since a stream that has failed stays failed
            // through later writes.
            if (!file)
                throw IOException("Could not write the file " + path);
            return true;
        });
        get.Perform();
        int64_t status = get.ResponseCode();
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
    // Placed after the try block, so that an exception from the callback is not taken for a failed
    // download and reported a second time.
    if (completeFunction)
        completeFunction(result, tag);
    return result;
}

}  // namespace Vorn::Framework::Network
