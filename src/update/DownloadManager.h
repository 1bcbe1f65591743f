#pragma once

#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "update/DownloadTask.h"
#include "update/ExcutingQueue.h"

namespace Vorn::Framework {

// The one component that downloads requests of files: requests one after
// another, the tasks of a request all at once, through WebManager. Its queue
// loop runs on the main thread for the component's life; the transfers run on
// worker threads and are observed through the tasks' flags. Main thread only.
class DownloadManager : public Engine::Behaviour {
public:
    // Made on first use on its own persistent scene object "DownloadManager".
    static std::shared_ptr<DownloadManager> Instance();

    void SetCredentials(const std::string& username, const std::string& password);
    // Queues the request; `onLoaded` becomes its executed hook when it has none.
    void DownloadRequestAsync(const std::shared_ptr<DownloadRequest>& req,
                              const Request::OnAllExcuted& onLoaded);
    // Queues the request and waits until it is done or cancelled.
    Engine::Coroutine DownloadRequestAsync(std::shared_ptr<DownloadRequest> req);
    void StartDownload();
    void StopDownload();

    std::string TypeName() const override { return "Vorn.Framework.DownloadManager"; }
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Coroutine DownloadLoop();
    void DownloadTaskAsync(std::shared_ptr<DownloadTask> task);
    void OnRequestDownloaded(std::shared_ptr<DownloadRequest> req);

    std::string _username;
    std::string _password;
    static inline std::shared_ptr<DownloadManager> _instance;
    std::unique_ptr<IExcutingQueue<DownloadRequest, DownloadTask>> _downloadingQueue;
    Engine::CoroutineHandle _downloadLoop;
};

}  // namespace Vorn::Framework
