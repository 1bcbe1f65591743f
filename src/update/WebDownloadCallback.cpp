#include "update/WebDownloadCallback.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "base/Exceptions.h"
#include "base/Md5.h"
#include "engine/Debug.h"
#include "update/WebException.h"

namespace Vorn::Framework {

namespace fs = std::filesystem;

namespace {

// Temporary files being written: two transfers of one local file (a new run
// started while a stopped one winds down) must not write into each other.
std::mutex s_claimLock;  // guards s_claimed
std::set<std::string> s_claimed;

bool Claim(const std::string& path) {
    std::lock_guard lock(s_claimLock);
    return s_claimed.insert(path).second;
}

void Unclaim(const std::string& path) {
    std::lock_guard lock(s_claimLock);
    s_claimed.erase(path);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::shared_ptr<DownloadTask> WebDownloadCallback::TaskOf(const std::any& param) {
    if (auto task = std::any_cast<std::shared_ptr<DownloadTask>>(&param))
        return *task;
    return nullptr;
}

std::int64_t WebDownloadCallback::ResumeOffset(const std::any& param) {
    auto task = TaskOf(param);
    if (!task || !task->CanResume())
        return 0;
    std::error_code error;
    std::string temp = task->TempPath();
    auto size = fs::file_size(temp, error);
    if (error)
        return 0;
    if (task->ExpectedSize >= 0 && static_cast<std::int64_t>(size) >= task->ExpectedSize)
        return 0;
    return static_cast<std::int64_t>(size);
}

bool WebDownloadCallback::OnPrepare(std::int64_t length, const std::any& param) {
    return OnPrepareResume(length, 0, param);
}

bool WebDownloadCallback::OnPrepareResume(std::int64_t length, std::int64_t offset,
                                          const std::any& param) {
    auto task = TaskOf(param);
    if (!task)
        return false;
    try {
        Open(*task, offset);
        task->SetMaxSize(length > 0 ? static_cast<double>(offset + length)
                                    : static_cast<double>(length));
        task->SetDownloadedSize(static_cast<double>(offset));
        return true;
    } catch (...) {
        OnError(param, std::current_exception());
        return false;
    }
}

void WebDownloadCallback::Open(DownloadTask& task, std::int64_t offset) {
    task.TargetFileStream.reset();
    std::string local = task.LocalPath;
    std::replace(local.begin(), local.end(), '\\', '/');
    std::size_t slash = local.rfind('/');
    if (slash != std::string::npos && slash > 0)
        fs::create_directories(local.substr(0, slash + 1));
    std::string temp = task.TempPath();
    if (!_claimed) {
        if (!Claim(temp))
            throw IOException(temp + " is being written by another transfer");
        _claimed = true;
    }
    std::FILE* file = nullptr;
    if (offset > 0) {
        // Continue exactly where the server's range starts.
        file = std::fopen(temp.c_str(), "r+b");
        if (file &&
            (::ftruncate(fileno(file), offset) != 0 || std::fseek(file, offset, SEEK_SET) != 0)) {
            std::fclose(file);
            file = nullptr;
        }
    } else {
        file = std::fopen(temp.c_str(), "wb");
    }
    if (!file)
        throw IOException("Could not open " + temp + " for writing");
    task.TargetFileStream.reset(file);
}

void WebDownloadCallback::OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) {
    auto task = TaskOf(param);
    if (!task)
        return;
    double received = task->DownloadedSize() + static_cast<double>(buffer.size());
    if (task->MaxSize() > 0 && received > task->MaxSize()) {
        throw IOException("The server sent more bytes than it announced for " +
                          WebException::SafeUri(task->RemotePath));
    }
    if (!task->AppendBytes(buffer))
        throw IOException("Could not write " + task->TempPath());
    task->SetDownloadedSize(received);
}

void WebDownloadCallback::OnComplate(const std::any& param) {
    auto task = TaskOf(param);
    if (!task)
        return;
    try {
        Finish(*task);
    } catch (...) {
        OnError(param, std::current_exception());
        return;
    }
    ReleaseTemp(*task);
    task->SetIsError(false);
    task->SetIsDone(true);
}

void WebDownloadCallback::Finish(DownloadTask& task) {
    std::string temp = task.TempPath();
    std::FILE* file = task.TargetFileStream.release();
    if (!file) {
        // Nothing opened the file (a transfer that never prepared): it is empty.
        Open(task, 0);
        file = task.TargetFileStream.release();
    }
    if (std::fclose(file) != 0)
        throw IOException("Could not write " + temp);
    double max = task.MaxSize();
    if (max > 0 && task.DownloadedSize() != max) {
        throw IOException("The server sent fewer bytes than it announced for " +
                          WebException::SafeUri(task.RemotePath));
    }
    auto size = static_cast<std::int64_t>(fs::file_size(temp));
    if (task.ExpectedSize >= 0 && size != task.ExpectedSize) {
        throw IOException("Size of " + WebException::SafeUri(task.RemotePath) + " is " +
                          std::to_string(size) + ", expected " + std::to_string(task.ExpectedSize));
    }
    if (!task.ExpectedMD5.empty() && Md5::OfFile(temp) != Lower(task.ExpectedMD5)) {
        throw IOException("MD5 of " + WebException::SafeUri(task.RemotePath) +
                          " does not match its list");
    }
    fs::rename(temp, task.LocalPath);
}

void WebDownloadCallback::OnError(const std::any& param, std::exception_ptr e) {
    auto task = TaskOf(param);
    if (!task)
        return;
    Engine::Debug::LogError("Download Error:" + Engine::Debug::Describe(e));
    // Only a broken connection leaves a partial file worth continuing; a wrong
    // or unwritable file starts again from nothing.
    try {
        std::rethrow_exception(e);
    } catch (const WebException&) {
        _keepPartial = task->CanResume();
    } catch (...) {
        _keepPartial = false;
    }
    OnCancel(param);
    task->SetIsError(true);
}

void WebDownloadCallback::OnCancel(const std::any& param) {
    auto task = TaskOf(param);
    if (!task)
        return;
    task->TargetFileStream.reset();
    if (auto request = task->Request())
        request->Cancle();
    ReleaseTemp(*task);
}

void WebDownloadCallback::ReleaseTemp(DownloadTask& task) {
    if (!_claimed)
        return;
    std::string temp = task.TempPath();
    std::error_code ignored;
    if (!_keepPartial)
        fs::remove(temp, ignored);
    Unclaim(temp);
    _claimed = false;
}

}  // namespace Vorn::Framework
