#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Singleton.h"

namespace Vorn::Framework {

// HTTP transfers for tools and updates, apart from the download queue: an
// asynchronous download that can continue a partial file, a blocking download
// into memory or a file, and a blocking multipart upload. The asynchronous
// download calls its callback on a pool thread (MainThread() hands the end of
// it to the main thread); the blocking calls run on, and block, their caller.
class HttpManager : public Singleton<HttpManager> {
public:
    using FileStream = std::shared_ptr<std::fstream>;

    // The client of one asynchronous download; every call comes from a pool thread.
    class DownloadCallback {
    public:
        virtual ~DownloadCallback() = default;
        // `length`: the content length of this response (-1 when none). The
        // partial file, when one was given, is positioned where the body goes.
        virtual void OnPrepare(std::int64_t length, const FileStream& continueFileStream,
                               const std::any& param) = 0;
        virtual void OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) = 0;
        virtual void OnComplate(const std::any& param) = 0;
        virtual void OnError(const std::any& param, std::exception_ptr e) = 0;
    };

    // A file part of an upload.
    struct FileParameter {
        explicit FileParameter(std::vector<std::uint8_t> file,
                               std::optional<std::string> fileName = std::nullopt,
                               std::optional<std::string> contentType = std::nullopt)
            : File(std::move(file)),
              FileName(std::move(fileName)),
              ContentType(std::move(contentType)) {}
        std::vector<std::uint8_t> File;
        std::optional<std::string> FileName;
        std::optional<std::string> ContentType;
    };

    // One asynchronous download.
    struct RequestState {
        static constexpr int BUFFER_SIZE = 65536;
        std::string m_url;
        std::shared_ptr<DownloadCallback> m_downloadCallback;
        FileStream m_continueFileStream;
        std::any m_param;
    };

    using ParamList = std::vector<std::pair<std::string, std::string>>;

    void BeginDownload(const std::string& url, std::shared_ptr<DownloadCallback> callback,
                       std::any param);
    void BeginDownload(const std::string& url, std::shared_ptr<DownloadCallback> callback,
                       FileStream continueFileStream, std::any param);
    // Blocking; `error` says why it answered false ("not complete" for a short body).
    bool Download(const std::string& url, std::exception_ptr& error,
                  std::vector<std::uint8_t>& byteBuffer, FileStream fileStream);
    // Blocking multipart POST; the answer's text, empty after a failure.
    std::string UploadFile(const std::string& url, const std::string& fileName,
                           const std::vector<std::uint8_t>& data, const ParamList* paramList);

    // The multipart body UploadFile sends (for its tests and tools).
    static std::vector<std::uint8_t> BuildMultipartBody(const std::string& boundary,
                                                        const ParamList* paramList,
                                                        const std::string& fileName,
                                                        const std::vector<std::uint8_t>& data);

    // Wraps a callback so that its OnComplate and OnError run on the main
    // thread (through the system message queue, pumped by AsyncManager);
    // OnPrepare and OnProcess stay on the pool thread that has the bytes.
    static std::shared_ptr<DownloadCallback> MainThread(std::shared_ptr<DownloadCallback> callback);

private:
    static void Run(const std::shared_ptr<RequestState>& state);
};

}  // namespace Vorn::Framework
