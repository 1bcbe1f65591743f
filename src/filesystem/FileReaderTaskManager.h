#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IAsyncTask.h"

// Reads real files on a pool thread and hands the results to a callback on the
// main thread, through AsyncManager's three-phase tasks. BeginLoadFile is main
// thread only; the callback always runs on the main thread.
namespace Vorn::Core::FileSystem {

class FileReadRequest {
public:
    enum class FileType : std::int32_t { String = 0, Byte = 1 };

    FileReadRequest(std::string path, FileType type, std::any param = {})
        : m_strPath(std::move(path)), m_ReadType(type), m_Param(std::move(param)) {}

    std::string m_strPath;
    FileType m_ReadType;
    std::any m_Param;  // the caller's value, handed back untouched
};

class FileReadResult {
public:
    explicit FileReadResult(std::shared_ptr<FileReadRequest> request)
        : m_Request(std::move(request)) {}

    // True when the read succeeded (no error was recorded).
    bool WithError() const { return !m_Error; }
    const std::string& GetStringContent() const { return m_strContent; }
    const std::vector<std::uint8_t>& GetByteContent() const { return m_byteContent; }

    std::shared_ptr<FileReadRequest> m_Request;
    std::string m_strContent;
    std::vector<std::uint8_t> m_byteContent;
    std::exception_ptr m_Error;
};

using FileReadCallback = std::function<void(std::shared_ptr<FileReadResult>)>;
using FileReadListCallback = std::function<void(std::vector<std::shared_ptr<FileReadResult>>)>;

// One task reads every file of its list one after the other; a failed file is
// recorded in its own result and the rest are still read. The work phase touches
// only the task's own requests and results.
class FileReaderAsyncTask final : public IAsyncTask {
public:
    FileReaderAsyncTask(std::vector<std::shared_ptr<FileReadRequest>> requestList,
                        FileReadListCallback callback);

    AsyncState BeforeAsyncTask() override;
    AsyncState DoAsyncTask() override;
    AsyncState AfterAsyncTask() override;

private:
    std::vector<std::shared_ptr<FileReadRequest>> _requestList;
    FileReadListCallback _callback;
    std::vector<std::shared_ptr<FileReadResult>> _resultList;
    bool _valid = false;
};

class FileReaderTaskManager {
public:
    static void BeginLoadFile(std::shared_ptr<FileReadRequest> request, FileReadCallback callback);
    // A null entry in `requests` raises ArgumentNullException("request") and
    // starts nothing.
    static void BeginLoadFile(std::vector<std::shared_ptr<FileReadRequest>> requests,
                              FileReadListCallback callback);
};

}  // namespace Vorn::Core::FileSystem
