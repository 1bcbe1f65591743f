#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "update/DownloadTask.h"
#include "update/WebManager.h"

namespace Vorn::Framework {

// Writes one DownloadTask's transfer to the task's temporary file, checks the
// result and moves it into place. Any other param is ignored (and OnPrepare
// declines). One object per transfer; called on that transfer's worker thread.
class WebDownloadCallback : public WebManager::DownloadCallback {
public:
    bool OnPrepare(std::int64_t length, const std::any& param) override;
    bool OnPrepareResume(std::int64_t length, std::int64_t offset, const std::any& param) override;
    void OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) override;
    void OnComplate(const std::any& param) override;
    void OnError(const std::any& param, std::exception_ptr e) override;
    void OnCancel(const std::any& param);
    std::int64_t ResumeOffset(const std::any& param) override;

private:
    static std::shared_ptr<DownloadTask> TaskOf(const std::any& param);
    // Opens the temporary file: created afresh (never through an existing
    // name), or continued at `offset` when it is our own plain file.
    void Open(DownloadTask& task, std::int64_t offset);
    std::string TooLong(const DownloadTask& task, std::int64_t size) const;
    void Finish(DownloadTask& task);
    void ReleaseTemp(DownloadTask& task);

    bool _claimed = false;        // this transfer holds the task's temporary file
    bool _keepPartial = false;    // the partial file may be continued later
    std::int64_t _byteLimit = 0;  // the task's ByteLimit, taken when the body starts
};

}  // namespace Vorn::Framework
