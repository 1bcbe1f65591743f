#include "update/DownloadTask.h"

#include <cerrno>
#include <cstring>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "update/TransferSetting.h"

namespace Vorn::Framework {

DownloadTask::DownloadTask(std::string tag, std::string remotePath, std::string localPath,
                           NetType netType)
    : RemotePath(std::move(remotePath)), LocalPath(std::move(localPath)), _netType(netType) {
    Tag = std::move(tag);
}

std::int64_t DownloadTask::ByteLimit() const {
    if (ExpectedSize >= 0)
        return ExpectedSize;
    return MaxBytes >= 0 ? MaxBytes : TransferSetting::Get().maxDownloadBytes;
}

float DownloadTask::Progress() const {
    double max = MaxSize();
    return max > 0 ? static_cast<float>(DownloadedSize() / max) : 0.0f;
}

bool DownloadTask::AppendBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !TargetFileStream)
        return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), TargetFileStream.get()) == bytes.size())
        return true;
    SetIsError(true);
    Engine::Debug::LogException(
        IOException("Could not write " + TempPath() + ": " + std::strerror(errno)));
    return false;
}

std::shared_ptr<DownloadTask> DownloadRequest::AddTask(const std::string& tag,
                                                       const std::string& remotePath,
                                                       const std::string& localPath) {
    return AddTask(tag, remotePath, localPath, NetType::FTP);
}

std::shared_ptr<DownloadTask> DownloadRequest::AddTask(const std::string& tag,
                                                       const std::string& remotePath,
                                                       const std::string& localPath,
                                                       NetType netType) {
    auto task = std::make_shared<DownloadTask>(tag, remotePath, localPath, netType);
    Request::AddTask(task);
    return task;
}

std::shared_ptr<DownloadTask> DownloadRequest::AddTask(
    const std::string& tag, const std::string& remotePath, const std::string& localPath,
    NetType netType, const std::string& expectedMD5, std::int64_t expectedSize) {
    auto task = std::make_shared<DownloadTask>(tag, remotePath, localPath, netType);
    task->ExpectedMD5 = expectedMD5;
    task->ExpectedSize = expectedSize;
    Request::AddTask(task);
    return task;
}

bool DownloadRequest::Fail() const {
    for (const auto& task : _tasks) {
        auto download = std::dynamic_pointer_cast<DownloadTask>(task);
        if (download && download->IsError())
            return true;
    }
    return false;
}

float DownloadRequest::Progress() const {
    if (_tasks.empty())
        return 0;
    double sum = 0;
    for (const auto& task : _tasks) {
        if (task->IsDone()) {
            sum += 1;
        } else if (auto download = std::dynamic_pointer_cast<DownloadTask>(task)) {
            sum += download->Progress();
        }
    }
    return static_cast<float>(sum / static_cast<double>(_tasks.size()));
}

std::vector<std::string> DownloadRequest::GetAllTaskRemotePath() const {
    std::vector<std::string> paths;
    for (const auto& task : _tasks) {
        if (auto download = std::dynamic_pointer_cast<DownloadTask>(task))
            paths.push_back(download->RemotePath);
    }
    return paths;
}

}  // namespace Vorn::Framework
