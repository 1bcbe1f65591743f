#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "update/Request.h"

namespace Vorn::Framework {

// The transfer kind of a download.
enum class NetType : std::int32_t { FTP = 1, HTTP = 2 };

// One file to fetch: where from, where to, and how far it has come. The
// transfer writes the content to TempPath() and moves it over LocalPath only
// once it is complete (and matches ExpectedMD5/ExpectedSize when those are
// set), so a failed download never replaces the file that was there.
// The main thread sets the paths before the transfer starts; the transfer's
// worker thread owns the file stream; the flags and sizes may be read anywhere.
class DownloadTask : public Task {
public:
    DownloadTask(std::string tag, std::string remotePath, std::string localPath, NetType netType);

    bool IsError() const { return _isError.load(); }
    void SetIsError(bool error) { _isError.store(error); }
    NetType GetNetType() const { return _netType; }

    std::string RemotePath;
    std::string LocalPath;
    // What the finished file must be; empty / negative: not checked.
    std::string ExpectedMD5;
    std::int64_t ExpectedSize = -1;
    // The most bytes the transfer may bring when no ExpectedSize is set (-1:
    // TransferSetting's maxDownloadBytes).
    std::int64_t MaxBytes = -1;
    // The bound the transfer is stopped at: ExpectedSize, else MaxBytes, else the setting's.
    std::int64_t ByteLimit() const;

    // Where the content is written until it is complete.
    std::string TempPath() const { return LocalPath + ".part"; }
    // A partial file may be continued by a later transfer only when the end
    // result can be checked.
    bool CanResume() const { return !ExpectedMD5.empty(); }

    double MaxSize() const { return _maxSize.load(std::memory_order_relaxed); }
    void SetMaxSize(double size) { _maxSize.store(size, std::memory_order_relaxed); }
    double DownloadedSize() const { return _downloadedSize.load(std::memory_order_relaxed); }
    void SetDownloadedSize(double size) { _downloadedSize.store(size, std::memory_order_relaxed); }
    // DownloadedSize / MaxSize, or 0 while the length is unknown.
    float Progress() const;

    // Writes all bytes to the open stream. A failed write marks the task in
    // error, logs the failure and answers false (the transfer must then stop).
    bool AppendBytes(std::span<const std::uint8_t> bytes);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> TargetFileStream;

private:
    std::atomic<bool> _isError{true};
    NetType _netType;
    std::atomic<double> _maxSize{0};
    std::atomic<double> _downloadedSize{0};
};

// A set of files downloaded together. Main thread (Fail and Progress read flags
// the transfers set).
class DownloadRequest : public Request {
public:
    static std::shared_ptr<DownloadRequest> Create() { return std::make_shared<DownloadRequest>(); }

    std::shared_ptr<DownloadTask> AddTask(const std::string& tag, const std::string& remotePath,
                                          const std::string& localPath);
    std::shared_ptr<DownloadTask> AddTask(const std::string& tag, const std::string& remotePath,
                                          const std::string& localPath, NetType netType);
    // A task whose result must have this MD5 and size to be accepted.
    std::shared_ptr<DownloadTask> AddTask(const std::string& tag, const std::string& remotePath,
                                          const std::string& localPath, NetType netType,
                                          const std::string& expectedMD5,
                                          std::int64_t expectedSize);
    using Request::AddTask;

    // True while any task has not completed successfully.
    bool Fail() const;
    // The average over the tasks of 1 for a done task, else its progress; 0 without tasks.
    float Progress() const;
    std::vector<std::string> GetAllTaskRemotePath() const;
};

}  // namespace Vorn::Framework
