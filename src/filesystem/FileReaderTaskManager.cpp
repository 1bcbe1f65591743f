/*
 * Loads a list of files as one task and reports all results together. BeginLoadFile builds the
 * task and passes it to AsyncManager; the phases then check it, read the files and call back, each
 * returning the state that follows. Results are created up front, one per request and in the same
 * order, so a caller can match them by index.
 */
#include "filesystem/FileReaderTaskManager.h"

#include "base/Exceptions.h"
#include "core/AsyncManager.h"
#include "engine/Debug.h"
#include "filesystem/FileUtil.h"

namespace Vorn::Core::FileSystem {

// Bad arguments are logged, not thrown: _valid stays false and the task holds neither requests nor
// callback.
FileReaderAsyncTask::FileReaderAsyncTask(std::vector<std::shared_ptr<FileReadRequest>> requestList,
                                         FileReadListCallback callback) {
    if (!callback) {
        Engine::Debug::LogError("callback can't be null when read file");
        return;
    }
    if (requestList.empty()) {
        Engine::Debug::LogError("request can't be null & empty when read file");
        return;
    }
    _requestList = std::move(requestList);
    _callback = std::move(callback);
    for (const auto& request : _requestList)
        _resultList.push_back(std::make_shared<FileReadResult>(request));
    _valid = true;
}

AsyncState FileReaderAsyncTask::BeforeAsyncTask() {
    // Without a callback or requests there is nothing to do, so a refused task answers Done in
    // place of Doing.
    return _valid ? AsyncState::Doing : AsyncState::Done;
}

AsyncState FileReaderAsyncTask::DoAsyncTask() {
    for (const auto& result : _resultList) {
        result->m_Error = nullptr;
        const FileReadRequest& request = *result->m_Request;
        try {
            if (request.m_ReadType == FileReadRequest::FileType::Byte) {
                result->m_byteContent = FileUtil::LoadFileBytes(request.m_strPath);
            } else {
                result->m_strContent = FileUtil::LoadFileText(request.m_strPath);
            }
        } catch (const std::exception& e) {
            // Caught per file, so the loop goes on to the next one. The exception pointer keeps
            // the original type for whoever rethrows it.
            result->m_Error = std::current_exception();
            Engine::Debug::LogError("error on load file " + request.m_strPath + "\n" +
                                    Engine::Debug::Describe(e));
        }
    }
    return AsyncState::After;
}

AsyncState FileReaderAsyncTask::AfterAsyncTask() {
    _callback(_resultList);
    return AsyncState::Done;
}

void FileReaderTaskManager::BeginLoadFile(std::shared_ptr<FileReadRequest> request,
                                          FileReadCallback callback) {
    // Stays empty when the caller gave no callback, so that the task's constructor can see and
    // refuse it; a wrapping lambda would count as set.
    FileReadListCallback listCallback;
    if (callback) {
        listCallback =
            [callback = std::move(callback)](std::vector<std::shared_ptr<FileReadResult>> results) {
                // One request yields exactly one result, so front() exists.
                callback(results.front());
            };
    }
    std::vector<std::shared_ptr<FileReadRequest>> requests;
    // A null request leaves the list empty, which the task logs and refuses; the list overload
    // throws for a null element instead.
    if (request)
        requests.push_back(std::move(request));
    BeginLoadFile(std::move(requests), std::move(listCallback));
}

void FileReaderTaskManager::BeginLoadFile(std::vector<std::shared_ptr<FileReadRequest>> requests,
                                          FileReadListCallback callback) {
    // Refused here, on the caller's thread: the pool thread would read through it.
    for (const auto& request : requests) {
        if (!request)
            throw ArgumentNullException("request");
    }
    auto task = std::make_shared<FileReaderAsyncTask>(std::move(requests), std::move(callback));
    AsyncManager::Instance().ExecuteAsyncTask(task);
}

}  // namespace Vorn::Core::FileSystem
