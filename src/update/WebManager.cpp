/*
 * Fetches remote files on pool threads and feeds them to a callback. BeginDownload lists a
 * RequestState, builds its request on the calling thread and queues Run, which asks the callback
 * where to resume, performs the request and ends in OnComplate or OnError, or in neither when the
 * callback declines. Body data passes through Attempt, which prepares the callback before handing
 * over the first chunk. Stopping only sets a flag on the state, which the transfer polls. The list
 * of states and the count of running workers have separate locks, since a stopped transfer may
 * leave the list before its worker ends.
 */
#include "update/WebManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "engine/CurlEasy.h"
#include "engine/Debug.h"
#include "engine/WebException.h"
#include "update/TransferSetting.h"

namespace Vorn::Framework {

namespace {

// The length of a remote FTP file, by its own "SIZE" exchange.
std::int64_t QueryFtpSize(const std::string& uri, const TransferSetting::Values& setting,
                          const std::string& userName, const std::string& password) {
    // libcurl describes the file as header lines; none of it is content.
    Engine::CurlEasy size(uri, setting.Policy(-1));
    size.SetLogin(userName, password);
    size.Set(CURLOPT_NOBODY, 1L);
    size.Perform();
    std::int64_t length = size.ContentLength();
    // Failing here means that Run goes on with an FTP transfer only when its size is known.
    if (length < 0) {
        throw Engine::WebException("The remote server gave no size for " +
                                   Engine::WebException::SafeUri(uri));
    }
    return length;
}

// What one attempt of a transfer has seen, shared by libcurl's callbacks.
struct Attempt {
    Attempt(WebManager::RequestState& state, Engine::CurlEasy& easy) : state(state), easy(easy) {}

    WebManager::RequestState& state;
    Engine::CurlEasy& easy;
    std::int64_t resumeOffset = 0;
    std::int64_t ftpLength = -1;
    bool prepared = false;
    bool declined = false;

    // Picks the callback's prepare method and the length to give it. For FTP the length is what
    // remains: a 1000-byte file resumed at 400 gives 600. For HTTP it is the content length of the
    // answer, and the status tells whether the range was honoured.
    bool Prepare() {
        // Set before the callback is asked, so that Run does not take a failure in here for a
        // refused resumption and try again.
        prepared = true;
        const std::any& param = state.m_param;
        auto& callback = *state.m_downloadCallback;
        bool accept;
        if (state.m_netType == NetType::FTP) {
            std::int64_t length = ftpLength >= 0 ? ftpLength - resumeOffset : -1;
            accept = resumeOffset > 0 ? callback.OnPrepareResume(length, resumeOffset, param)
                                      : callback.OnPrepare(length, param);
        } else {
            long status = easy.ResponseCode();
            std::int64_t length = easy.ContentLength();
            if (resumeOffset > 0) {
                // Stays 0 unless the server answers 206: a plain 200 to a request from byte 400
                // carries the whole file, so the callback must start over.
                std::int64_t offset = 0;
                if (status == 206) {
                    // A range that does not start where the partial file ends would
                    // splice the file; the partial file is not worth keeping either.
                    if (easy.RangeStart() != resumeOffset) {
                        throw IOException("The server answered a byte range from " +
                                          std::to_string(easy.RangeStart()) + " instead of " +
                                          std::to_string(resumeOffset));
                    }
                    offset = resumeOffset;
                }
                accept = callback.OnPrepareResume(length, offset, param);
            } else {
                accept = callback.OnPrepare(length, param);
            }
        }
        if (!accept) {
            // Lets Run tell a refusal by the callback from a failed transfer, as both can make
            // Perform throw.
            declined = true;
            state.Stop();
        }
        return accept;
    }

    bool Write(std::string_view data) {
        if (state.IsStopped())
            return false;
        if (!prepared && !Prepare())
            return false;
        // Handed on as an array of exactly the bytes read: the callback may keep it.
        std::vector<std::uint8_t> chunk(data.begin(), data.end());
        state.m_downloadCallback->OnProcess(std::move(chunk), state.m_param);
        // Checked again because a stop may arrive while the callback handles the chunk.
        return !state.IsStopped();
    }
};

}  // namespace

WebManager::RequestState::RequestState(std::shared_ptr<DownloadCallback> callback, std::any param,
                                       NetType netType)
    : m_downloadCallback(std::move(callback)), m_param(std::move(param)), m_netType(netType) {}

WebManager::RequestState::~RequestState() = default;

void WebManager::SetCredentials(const std::string& username, const std::string& password) {
    _userName = username;
    _password = password;
}

void WebManager::BeginDownload(const std::string& uri, std::shared_ptr<DownloadCallback> callback,
                               std::any param, NetType netType) {
    auto state = std::make_shared<RequestState>(callback, param, netType);
    // The pointer form of any_cast gives null for a param of another type; the key then stays null
    // and StopDownload cannot match this transfer.
    if (auto task = std::any_cast<std::shared_ptr<DownloadTask>>(&state->m_param))
        state->m_key = task->get();
    {
        std::lock_guard lock(_lock);
        _allRequestState.push_back(state);
    }
    try {
        TransferSetting::Values setting = TransferSetting::Get();
        // A bound for every transfer; the callback holds each file to its own expected size.
        state->m_request =
            std::make_unique<Engine::CurlEasy>(uri, setting.Policy(setting.maxDownloadBytes));
        state->m_remotePath = uri;
    } catch (...) {
        Engine::Debug::LogError(Engine::Debug::Describe(std::current_exception()));
        state->Stop();
        // No worker exists yet, so this error is reported on the calling thread, and the state is
        // taken off the list here instead of in Run.
        if (callback)
            callback->OnError(param, std::current_exception());
        Remove(state);
        return;
    }
    {
        std::lock_guard lock(_runningLock);
        // Counted before the work is queued, so WaitUntilIdle cannot see zero while a transfer is
        // waiting for a thread.
        ++_running;
    }
    ThreadPool::Shared().QueueUserWorkItem(
        [this, state, userName = _userName, password = _password] {
            Run(state, userName, password);
        });
}

// Runs one transfer from start to end on its worker. The outer try turns every failure, including
// one thrown by OnComplate, into OnError; the cleanup after it runs on all paths.
void WebManager::Run(const std::shared_ptr<RequestState>& state, const std::string& userName,
                     const std::string& password) {
    DownloadCallback& callback = *state->m_downloadCallback;
    TransferSetting::Values setting = TransferSetting::Get();
    std::int64_t resumeOffset = 0;
    try {
        resumeOffset = std::max<std::int64_t>(0, callback.ResumeOffset(state->m_param));
        std::int64_t ftpLength = -1;
        if (state->m_netType == NetType::FTP)
            ftpLength = QueryFtpSize(state->m_remotePath, setting, userName, password);
        // A resumption the server refuses outright (no ranges, a range past the
        // end) is tried once more as a whole download.
        for (int tries = 0;; ++tries) {
            Engine::CurlEasy& easy = *state->m_request;
            // New for each try, so the prepared and declined flags start out false. The body
            // writer refers to it and must not be called after this iteration.
            Attempt attempt(*state, easy);
            attempt.resumeOffset = resumeOffset;
            attempt.ftpLength = ftpLength;
            easy.Set(CURLOPT_BUFFERSIZE, static_cast<long>(RequestState::BUFFER_SIZE));
            easy.SetBodyWriter([&attempt](std::string_view data) { return attempt.Write(data); });
            easy.SetAbortCheck([&state] { return state->IsStopped(); });
            if (state->m_netType == NetType::FTP) {
                easy.SetLogin(userName, password);
                easy.Set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset));
            } else {
                // A status of 400 or above fails the request, so an error page never reaches the
                // callback as file content. A refused range (416) thus arrives below with nothing
                // prepared.
                easy.Set(CURLOPT_FAILONERROR, 1L);
                std::string range = std::to_string(resumeOffset) + "-";
                // An offset of 400 gives "400-", from byte 400 to the end; null asks for the whole
                // file.
                easy.Set(CURLOPT_RANGE, resumeOffset > 0 ? range.c_str() : nullptr);
            }
            try {
                easy.Perform();
            } catch (const Engine::WebException&) {
                if (attempt.declined)
                    break;
                // Only safe to repeat while the callback has not been prepared, as it would
                // otherwise see two bodies. The second try has offset 0, so it goes through
                // OnPrepare, and its failure is passed on.
                if (resumeOffset > 0 && !attempt.prepared && !state->IsStopped() && tries == 0) {
                    resumeOffset = 0;
                    state->m_request = std::make_unique<Engine::CurlEasy>(
                        state->m_remotePath, setting.Policy(setting.maxDownloadBytes));
                    continue;
                }
                throw;
            }
            // An empty body never calls Write, so the callback is prepared here before it is told
            // of completion.
            if (!attempt.prepared && !attempt.Prepare())
                break;
            // Catches a stop that came after the last chunk, so a stopped transfer is reported as
            // an error and not as complete.
            if (state->IsStopped())
                throw Engine::WebException("The request was aborted: The request was canceled.");
            // From here on `easy` and the attempt's reference to it are dangling and must not be
            // used.
            state->m_request.reset();
            callback.OnComplate(state->m_param);
            break;
        }
    } catch (...) {
        state->Stop();
        try {
            callback.OnError(state->m_param, std::current_exception());
        } catch (...) {
            // An exception leaving here would skip the cleanup below, and the running count would
            // never return to zero.
            Engine::Debug::LogException(std::current_exception());
        }
    }
    state->m_request.reset();
    Remove(state);
    // Comes last, so that WaitUntilIdle also covers the callbacks and the removal from the list.
    TransferEnded();
}

void WebManager::TransferEnded() {
    std::lock_guard lock(_runningLock);
    if (--_running == 0)
        _idle.notify_all();
}

void WebManager::Remove(const std::shared_ptr<RequestState>& state) {
    std::lock_guard lock(_lock);
    std::erase(_allRequestState, state);
}

// The workers keep their own references to the states, so clearing the list frees none in use, and
// their later Remove finds nothing. ActiveCount drops to 0 at once; use WaitUntilIdle to learn
// when the workers have ended.
void WebManager::StopAllDownload() {
    std::lock_guard lock(_lock);
    for (const auto& state : _allRequestState)
        state->Stop();
    _allRequestState = {};
}

void WebManager::StopDownload(const void* task) {
    // Null is the key of transfers without a task, and must not stop all of those.
    if (!task)
        return;
    std::lock_guard lock(_lock);
    for (const auto& state : _allRequestState) {
        // The task's address is only compared, never followed. The state stays listed until its
        // worker removes it.
        if (state->m_key == task)
            state->Stop();
    }
}

std::size_t WebManager::ActiveCount() const {
    std::lock_guard lock(_lock);
    return _allRequestState.size();
}

bool WebManager::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_runningLock);
    return _idle.wait_for(lock, timeout, [this] { return _running == 0; });
}

}  // namespace Vorn::Framework
