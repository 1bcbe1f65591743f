#include "update/WebDownloadCallback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "base/Md5.h"
#include "engine/Debug.h"
#include "engine/WebException.h"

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
    // Only a plain file of ours is continued; a link planted at the name is not followed.
    std::error_code error;
    std::string temp = task->TempPath();
    if (!fs::is_regular_file(fs::symlink_status(temp, error)))
        return 0;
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
        // An announced length past the bound is refused before a byte is written.
        _byteLimit = task->ByteLimit();
        if (length > 0 && offset + length > _byteLimit)
            throw IOException(TooLong(*task, offset + length));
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

std::string WebDownloadCallback::TooLong(const DownloadTask& task, std::int64_t size) const {
    return "The answer from " + Engine::WebException::SafeUri(task.RemotePath) +
           " is larger than the " + std::to_string(_byteLimit) + " bytes allowed (" +
           std::to_string(size) + " bytes or more)";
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
    int fd = -1;
    if (offset > 0) {
        // Continue exactly where the server's range starts, in our own plain file only.
        fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
                        ::ftruncate(fd, offset) != 0 || ::lseek(fd, offset, SEEK_SET) != offset)) {
            ::close(fd);
            fd = -1;
        }
    } else {
        // A new file, never an existing name: a stale file or a link planted there
        // is removed (the link itself, not what it points at) and the name made afresh.
        constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        fd = ::open(temp.c_str(), flags, 0644);
        if (fd < 0 && errno == EEXIST) {
            std::error_code error;
            if (fs::is_directory(fs::symlink_status(temp, error)))
                throw IOException(temp + " is a folder, not a temporary file");
            fs::remove(temp, error);
            fd = ::open(temp.c_str(), flags, 0644);
        }
    }
    if (fd < 0)
        throw IOException("Could not open " + temp + " for writing: " + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, offset > 0 ? "r+b" : "wb");
    if (!file) {
        ::close(fd);
        throw IOException("Could not open " + temp + " for writing");
    }
    task.TargetFileStream.reset(file);
}

void WebDownloadCallback::OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) {
    auto task = TaskOf(param);
    if (!task)
        return;
    double received = task->DownloadedSize() + static_cast<double>(buffer.size());
    if (task->MaxSize() > 0 && received > task->MaxSize()) {
        throw IOException("The server sent more bytes than it announced for " +
                          Engine::WebException::SafeUri(task->RemotePath));
    }
    // Stopped at the first byte past the bound, whatever the server announced.
    if (received > static_cast<double>(_byteLimit))
        throw IOException(TooLong(*task, static_cast<std::int64_t>(received)));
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
                          Engine::WebException::SafeUri(task.RemotePath));
    }
    auto size = static_cast<std::int64_t>(fs::file_size(temp));
    if (task.ExpectedSize >= 0 && size != task.ExpectedSize) {
        throw IOException("Size of " + Engine::WebException::SafeUri(task.RemotePath) + " is " +
                          std::to_string(size) + ", expected " + std::to_string(task.ExpectedSize));
    }
    if (!task.ExpectedMD5.empty() && Md5::OfFile(temp) != Lower(task.ExpectedMD5)) {
        throw IOException("MD5 of " + Engine::WebException::SafeUri(task.RemotePath) +
                          " does not match its list");
    }
    fs::rename(temp, task.LocalPath);
    DiskChanges::Note();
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
    } catch (const Engine::WebException&) {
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
    std::string temp = task.TempPath();
    if (!_claimed) {
        // A transfer that failed before it opened its file (a range that starts
        // elsewhere): a partial file not worth continuing goes too, unless
        // another transfer is writing it.
        if (_keepPartial || !Claim(temp))
            return;
        _claimed = true;
    }
    std::error_code ignored;
    if (!_keepPartial)
        fs::remove(temp, ignored);
    Unclaim(temp);
    _claimed = false;
}

}  // namespace Vorn::Framework
