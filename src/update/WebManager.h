#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "update/DownloadTask.h"

namespace Engine {
class CurlEasy;
}

namespace Vorn::Framework {

// The transfer engine of the download manager: fetches one remote file over
// HTTP or FTP on a pool thread and streams it to its callback. Begin, stop and
// credentials are called on the main thread; the callbacks run on the worker
// thread of their transfer. The active-transfer list is guarded by one lock
// held only for each list operation.
class WebManager : public Singleton<WebManager> {
public:
    // The client of one transfer; every call comes from the transfer's worker thread.
    class DownloadCallback {
    public:
        virtual ~DownloadCallback() = default;
        // The body is about to arrive (length -1 when the server gives none);
        // false declines it and ends the transfer without an error.
        virtual bool OnPrepare(std::int64_t length, const std::any& param) = 0;
        virtual void OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) = 0;
        virtual void OnComplate(const std::any& param) = 0;
        virtual void OnError(const std::any& param, std::exception_ptr e) = 0;

        // Where to continue a partial file (0: fetch it whole). Asked once, before the request.
        virtual std::int64_t ResumeOffset(const std::any& /*param*/) { return 0; }
        // Replaces OnPrepare when a resumption was asked for: the body starts at
        // `offset` of the file (0 when the server sent the whole file instead)
        // and is `length` bytes long (-1 unknown).
        virtual bool OnPrepareResume(std::int64_t length, std::int64_t /*offset*/,
                                     const std::any& param) {
            return OnPrepare(length, param);
        }
    };

    // One active transfer.
    class RequestState {
    public:
        static constexpr int BUFFER_SIZE = 65536;

        RequestState(std::shared_ptr<DownloadCallback> callback, std::any param, NetType netType);
        ~RequestState();

        // Any thread: the transfer ends at its next step and reports an error.
        void Stop() { _stopped.store(true); }
        bool IsStopped() const { return _stopped.load(); }

        std::vector<std::uint8_t> m_bufferRead;
        std::unique_ptr<Engine::CurlEasy> m_request;
        std::shared_ptr<DownloadCallback> m_downloadCallback;
        std::string m_remotePath;
        std::any m_param;
        NetType m_netType;
        // The task the param names (for stopping one task's transfer), or null.
        const void* m_key = nullptr;

    private:
        std::atomic<bool> _stopped{false};
    };

    void SetCredentials(const std::string& username, const std::string& password);
    void BeginDownload(const std::string& uri, std::shared_ptr<DownloadCallback> callback,
                       std::any param, NetType netType);
    // Stops every active transfer and forgets them; each then reports OnError.
    void StopAllDownload();
    // Stops the transfers of one task (those whose param is that task).
    void StopDownload(const void* task);
    void BeginDownLoadFolder(const std::string& /*uri*/) {}

    std::size_t ActiveCount() const;
    // Waits until no transfer is running on a worker any more (their callbacks included).
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

private:
    void Remove(const std::shared_ptr<RequestState>& state);
    void Run(const std::shared_ptr<RequestState>& state, const std::string& userName,
             const std::string& password);
    void TransferEnded();

    std::string _userName;
    std::string _password;

    mutable std::mutex _lock;  // guards _allRequestState
    std::vector<std::shared_ptr<RequestState>> _allRequestState;

    std::mutex _runningLock;  // guards _running
    std::condition_variable _idle;
    std::size_t _running = 0;
};

}  // namespace Vorn::Framework
