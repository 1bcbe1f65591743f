#include "update/DownloadManager.h"

#include "engine/SceneObject.h"
#include "update/RequestAsync.h"
#include "update/TransferSetting.h"
#include "update/WebDownloadCallback.h"
#include "update/WebManager.h"

namespace Vorn::Framework {

std::shared_ptr<DownloadManager> DownloadManager::Instance() {
    if (Engine::Object::IsNull(_instance)) {
        auto object = Engine::SceneObject::Create("DownloadManager");
        Engine::Object::DontDestroyOnLoad(object);
        _instance = object->AddComponent<DownloadManager>();
    }
    return _instance;
}

void DownloadManager::Awake() {
    TransferSetting::Values setting = TransferSetting::Get();
    _username = setting.ftpUserName;
    _password = setting.ftpPassword;
    auto queue = std::make_unique<AsyncExcutingQueue<DownloadRequest, DownloadTask>>();
    queue->SetRequestExcuted({this, &DownloadManager::OnRequestDownloaded});
    queue->SetTaskAsyncExcutor({this, &DownloadManager::DownloadTaskAsync});
    _downloadingQueue = std::move(queue);
    StartDownload();
}

void DownloadManager::OnDestroy() {
    WebManager::Instance().StopAllDownload();
}

void DownloadManager::SetCredentials(const std::string& username, const std::string& password) {
    _username = username;
    _password = password;
}

void DownloadManager::DownloadRequestAsync(const std::shared_ptr<DownloadRequest>& req,
                                           const Request::OnAllExcuted& onLoaded) {
    if (!req)
        return;
    if (onLoaded && !req->onAllExcuted)
        req->onAllExcuted = onLoaded;
    _downloadingQueue->AddRequest(req);
}

Engine::Coroutine DownloadManager::DownloadRequestAsync(std::shared_ptr<DownloadRequest> req) {
    if (!req)
        co_return;
    _downloadingQueue->AddRequest(req);
    co_await std::make_shared<RequestAsync>(req);
}

void DownloadManager::StartDownload() {
    StopDownload();
    _downloadLoop = StartCoroutine(DownloadLoop());
}

void DownloadManager::StopDownload() {
    if (_downloadLoop)
        StopCoroutine(_downloadLoop);
    _downloadLoop = {};
}

Engine::Coroutine DownloadManager::DownloadLoop() {
    // Each pass takes at least one frame, so an empty queue is looked at once per frame.
    for (;;)
        co_await _downloadingQueue->Excute();
}

void DownloadManager::DownloadTaskAsync(std::shared_ptr<DownloadTask> task) {
    if (!task)
        return;
    if (task->IsDone())
        return;
    auto& web = WebManager::Instance();
    web.SetCredentials(_username, _password);
    web.BeginDownload(task->RemotePath, std::make_shared<WebDownloadCallback>(), task,
                      task->GetNetType());
}

void DownloadManager::OnRequestDownloaded(std::shared_ptr<DownloadRequest> req) {
    // Transfers of the request still running after it failed are stopped; each
    // removes its own temporary file, and no file that was in place is touched.
    for (const auto& task : *req) {
        auto download = std::dynamic_pointer_cast<DownloadTask>(task);
        if (download && download->IsError())
            WebManager::Instance().StopDownload(download.get());
    }
    if (!req->IsCancel())
        req->CallAllExcuted();
}

}  // namespace Vorn::Framework
