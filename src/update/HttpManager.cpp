/*
 * Moves data over HTTP in three ways built on CurlEasy: a download queued to the shared thread
 * pool, a blocking download into memory or a file, and a blocking multipart POST. A queued
 * download keeps its url, callback, parameter and optional partial file in one shared state, which
 * the pool job holds until the final callback returns. Each exchange reads its limits from
 * TransferSetting when it starts. Downloads report failures as exception pointers, while an upload
 * whose exchange fails logs the error or just answers with empty text.
 */
#include "update/HttpManager.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "core/AsyncTaskMessage.h"
#include "core/SystemMessageQueue.h"
#include "engine/CurlEasy.h"
#include "engine/Debug.h"
#include "engine/WebException.h"
#include "update/TransferSetting.h"

namespace Vorn::Framework {

namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string NewBoundary() {
    std::random_device device;
    // Two device values fill the upper and lower half of the 64-bit seed.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    // Two 64-bit numbers of 16 hex digits each, plus the terminating zero, take 33 characters.
    // With the ten dashes the boundary is 42 characters long.
    char digits[33];
    std::snprintf(digits, sizeof digits, "%016llx%016llx",
                  static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return "----------" + std::string(digits);
}

// The answer's text, at most `limit` bytes of it (a small gzip body can inflate without end).
std::string Gunzip(const std::string& compressed, std::int64_t limit) {
    z_stream stream{};
    // 15 selects the largest window, and adding 32 lets zlib detect a gzip or zlib header by
    // itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        throw IOException("gzip: cannot start");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string text;
    char buffer[65536];
    int result;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Empty input ends here too, since inflate then reports Z_BUF_ERROR. The stream has no
        // destructor, so every way out must call inflateEnd first.
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            throw IOException("gzip: damaged answer");
        }
        // avail_out is what inflate left unused: 65536 - 60000 means 5536 new bytes.
        text.append(buffer, sizeof buffer - stream.avail_out);
        // Checked after each chunk, so the text passes the limit by at most one buffer before the
        // exception. A negative limit turns the check off.
        if (limit >= 0 && static_cast<std::int64_t>(text.size()) > limit) {
            inflateEnd(&stream);
            throw IOException("gzip: the answer inflates past " + std::to_string(limit) + " bytes");
        }
    } while (result != Z_STREAM_END && stream.avail_in > 0);
    inflateEnd(&stream);
    return text;
}

// Carries the end of an asynchronous download to the main thread.
class MainThreadCallback : public HttpManager::DownloadCallback,
                           public std::enable_shared_from_this<MainThreadCallback> {
public:
    explicit MainThreadCallback(std::shared_ptr<DownloadCallback> inner)
        : _inner(std::move(inner)) {}

    void OnPrepare(std::int64_t length, const HttpManager::FileStream& stream,
                   const std::any& param) override {
        _inner->OnPrepare(length, stream, param);
    }
    void OnProcess(std::vector<std::uint8_t> buffer, const std::any& param) override {
        _inner->OnProcess(std::move(buffer), param);
    }
    // Run posts this after the last OnProcess has returned, so the client has been handed the
    // whole body before its end handler runs. The lambda holds its own reference to the inner
    // callback and a copy of param, so neither depends on this wrapper staying alive.
    void OnComplate(const std::any& param) override {
        Post([inner = _inner, param] { inner->OnComplate(param); });
    }
    void OnError(const std::any& param, std::exception_ptr e) override {
        Post([inner = _inner, param, e] { inner->OnError(param, e); });
    }

private:
    // Adapts a plain function to the task interface. The message is created in the After state and
    // both earlier steps answer After as well, so the function is called from AfterAsyncTask
    // alone.
    class Relay : public IAsyncTask {
    public:
        explicit Relay(std::function<void()> call) : _call(std::move(call)) {}
        AsyncState BeforeAsyncTask() override { return AsyncState::After; }
        AsyncState DoAsyncTask() override { return AsyncState::After; }
        AsyncState AfterAsyncTask() override {
            _call();
            return AsyncState::Done;
        }

    private:
        std::function<void()> _call;
    };

    static void Post(std::function<void()> call) {
        SystemMessageQueue::Instance().Offer(std::make_shared<AsyncTaskMessage>(
            AsyncState::After, std::make_shared<Relay>(std::move(call))));
    }

    std::shared_ptr<DownloadCallback> _inner;
};

}  // namespace

std::shared_ptr<HttpManager::DownloadCallback> HttpManager::MainThread(
    std::shared_ptr<DownloadCallback> callback) {
    return std::make_shared<MainThreadCallback>(std::move(callback));
}

void HttpManager::BeginDownload(const std::string& url, std::shared_ptr<DownloadCallback> callback,
                                std::any param) {
    // Without a partial file no range is requested, and the callback gets a null stream in
    // OnPrepare.
    BeginDownload(url, std::move(callback), nullptr, std::move(param));
}

void HttpManager::BeginDownload(const std::string& url, std::shared_ptr<DownloadCallback> callback,
                                FileStream continueFileStream, std::any param) {
    // Shared because the job runs after this call has returned; the lambda's copy keeps the
    // callback, the parameter and the file alive.
    auto state = std::make_shared<RequestState>();
    state->m_url = url;
    state->m_downloadCallback = std::move(callback);
    state->m_param = std::move(param);
    try {
        if (continueFileStream) {
            // The body continues the file at its end, wherever the caller left its position.
            continueFileStream->seekp(0, std::ios::end);
            if (!*continueFileStream)
                throw IOException("The partial file cannot be positioned");
            state->m_continueFileStream = std::move(continueFileStream);
        }
        ThreadPool::Shared().QueueUserWorkItem([state] { Run(state); });
    } catch (...) {
        // A failure before the job is queued, such as a file that cannot be positioned, is
        // reported on the calling thread.
        if (state->m_downloadCallback)
            state->m_downloadCallback->OnError(state->m_param, std::current_exception());
    }
}

void HttpManager::Run(const std::shared_ptr<RequestState>& state) {
    // Tracks one exchange. It lives on the stack of Run, and the body writer refers to it, so it
    // must outlast Perform.
    struct Transfer {
        Transfer(RequestState& state, Engine::CurlEasy& easy) : state(state), easy(easy) {}

        RequestState& state;
        Engine::CurlEasy& easy;
        std::int64_t offset = 0;
        std::int64_t received = 0;
        bool restarted = false;
        bool prepared = false;

        // Runs once, at the first body bytes or after an exchange without a body. The status and
        // headers are known by then, so it can decide where the body belongs before the client
        // writes anything.
        void Prepare() {
            prepared = true;
            long status = easy.ResponseCode();
            FileStream& partial = state.m_continueFileStream;
            if (partial && offset > 0) {
                if (status == 206) {
                    // For a partial file of 1000 bytes the answer must start at byte 1000; from
                    // any other start, the appended bytes would land at the wrong offset.
                    if (easy.RangeStart() != offset) {
                        throw Engine::WebException("The server answered a different byte range",
                                                   status);
                    }
                } else {
                    // The server sent the whole file: write it over the partial one
                    // from its start rather than splice the file onto itself.
                    partial->seekp(0, std::ios::beg);
                    // Tells Run to compare the new body's size with the old file's size at the
                    // end.
                    restarted = true;
                }
            }
            // Comes after the repositioning, so the client can write at the stream's current
            // position.
            state.m_downloadCallback->OnPrepare(easy.ContentLength(), partial, state.m_param);
        }

        bool Write(std::string_view data) {
            if (!prepared)
                Prepare();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
            // The bytes are copied because curl's buffer is valid only during this call, while the
            // client receives a vector of its own.
            state.m_downloadCallback->OnProcess(
                std::vector<std::uint8_t>(bytes, bytes + data.size()), state.m_param);
            received += static_cast<std::int64_t>(data.size());
            return true;
        }
    };
    auto& callback = *state->m_downloadCallback;
    try {
        // The callback writes the body where it likes: bounded like any download.
        TransferSetting::Values setting = TransferSetting::Get();
        Engine::CurlEasy easy(state->m_url, setting.Policy(setting.maxDownloadBytes));
        Transfer transfer(*state, easy);
        if (state->m_continueFileStream) {
            // BeginDownload left the position at the end, so tellp gives the size already present.
            // An empty file sends no range and is downloaded from the start.
            transfer.offset = static_cast<std::int64_t>(state->m_continueFileStream->tellp());
            if (transfer.offset > 0) {
                std::string range = std::to_string(transfer.offset) + "-";
                easy.Set(CURLOPT_RANGE, range.c_str());
            }
        }
        // Makes statuses of 400 and above fail the transfer, so an error page is not written into
        // the partial file as content.
        easy.Set(CURLOPT_FAILONERROR, 1L);
        easy.Set(CURLOPT_BUFFERSIZE, static_cast<long>(RequestState::BUFFER_SIZE));
        easy.SetBodyWriter([&transfer](std::string_view data) { return transfer.Write(data); });
        easy.Perform();
        // An empty body never reaches the writer; this keeps OnPrepare ahead of OnComplate.
        if (!transfer.prepared)
            transfer.Prepare();
        // Writing from the start does not shorten the file: 600 new bytes over an old 1000 would
        // leave 400 stale bytes at the end.
        if (transfer.restarted && transfer.received < transfer.offset) {
            throw IOException(
                "The remote file is shorter than the partial file it should continue");
        }
        // Still inside the try, so an exception thrown by OnComplate is passed to OnError.
        callback.OnComplate(state->m_param);
    } catch (...) {
        callback.OnError(state->m_param, std::current_exception());
    }
}

bool HttpManager::Download(const std::string& url, std::exception_ptr& error,
                           std::vector<std::uint8_t>& byteBuffer, FileStream fileStream) {
    // Both outputs are reset first, so a reused buffer or error carries nothing over from an
    // earlier call.
    error = nullptr;
    byteBuffer.clear();
    struct Receiver {
        Receiver(std::vector<std::uint8_t>& buffer, FileStream& file)
            : buffer(buffer), file(file) {}

        std::vector<std::uint8_t>& buffer;
        FileStream& file;
        // Set later, because the request is created inside the try block and the length header is
        // read only when the body begins.
        const Engine::CurlEasy* easy = nullptr;
        std::int64_t total = -1;
        std::int64_t received = 0;
        bool started = false;

        bool Write(std::string_view data) {
            if (!started) {
                started = true;
                std::string length = easy->Header("content-length");
                std::size_t used = 0;
                // `used` exposes trailing characters: "12ab" parses as 12 but uses 2 of 4
                // characters and is refused. An answer without a length is refused too, as
                // completeness could not be judged.
                long long announced = length.empty() ? -1 : std::stoll(length, &used);
                if (length.empty() || used != length.size() || announced < 0 ||
                    announced > INT32_MAX) {
                    throw FormatException("Input string was not in a correct format.");
                }
                total = announced;
                if (!file)
                    buffer.reserve(static_cast<std::size_t>(total));
            }
            // Nothing past the announced length is taken.
            std::size_t take = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(data.size()), total - received));
            // With a total of 10 and 8 bytes received, a chunk of 5 yields 2; the rest is dropped
            // while the transfer goes on.
            if (file) {
                file->write(data.data(), static_cast<std::streamsize>(take));
                if (!*file)
                    throw IOException("Could not write the downloaded file");
            } else {
                buffer.insert(buffer.end(), data.begin(), data.begin() + take);
            }
            received += static_cast<std::int64_t>(take);
            return true;
        }
    } receiver(byteBuffer, fileStream);
    bool answer = false;
    try {
        // A body kept in memory is bounded before it is reserved; one written to
        // a file like any download.
        TransferSetting::Values setting = TransferSetting::Get();
        Engine::CurlEasy easy(url, setting.Policy(fileStream ? setting.maxDownloadBytes
                                                             : setting.maxMemoryBodyBytes));
        easy.Set(CURLOPT_FAILONERROR, 1L);
        receiver.easy = &easy;
        easy.SetBodyWriter([&receiver](std::string_view data) { return receiver.Write(data); });
        try {
            easy.Perform();
        } catch (const Engine::WebException&) {
            // A body cut short is "not complete", whatever the connection said.
            if (!receiver.started || receiver.total < 0)
                throw;
        }
        // No body arrived, so the header was not examined yet. A length of 0 passes the comparison
        // below, and a larger one ends as "not complete".
        if (!receiver.started) {
            std::string length = easy.Header("content-length");
            receiver.total = length.empty() ? -1 : std::stoll(length);
            if (receiver.total < 0)
                throw FormatException("Input string was not in a correct format.");
        }
        if (receiver.received != receiver.total)
            throw IOException("not complete");
        answer = true;
    } catch (...) {
        error = std::current_exception();
        answer = false;
    }
    // Closes the caller's stream after success and failure alike, so it must be reopened before
    // further use.
    if (fileStream)
        fileStream->close();
    return answer;
}

std::vector<std::uint8_t> HttpManager::BuildMultipartBody(const std::string& boundary,
                                                          const ParamList* paramList,
                                                          const std::string& fileName,
                                                          const std::vector<std::uint8_t>& data) {
    struct Field {
        std::string name;
        std::string text;
        const FileParameter* file = nullptr;
    };
    // Declared before the fields because one of them points to it; it must live until the body is
    // assembled.
    FileParameter file(data, fileName, "application/octet-stream");
    std::vector<Field> fields;
    if (paramList) {
        for (const auto& [name, value] : *paramList)
            fields.push_back({name, value});
    }
    // The caller's parameters come first, followed by the file and three fixed text fields.
    fields.push_back({"file", {}, &file});
    fields.push_back({"filename", fileName});
    fields.push_back({"fileformat", "bytes"});
    fields.push_back({"path", "config"});

    std::vector<std::uint8_t> body;
    auto append = [&body](const std::string& text) {
        body.insert(body.end(), text.begin(), text.end());
    };
    // The line break before a boundary belongs to the delimiter, not to the preceding content, so
    // the first part has none.
    bool first = true;
    for (const Field& field : fields) {
        if (!first)
            append("\r\n");
        first = false;
        append("--" + boundary + "\r\n");
        if (field.file) {
            append("Content-Disposition: form-data; name=\"" + field.name + "\"; filename=\"" +
                   field.file->FileName.value_or(field.name) + "\"\r\n");
            append("Content-Type: " + field.file->ContentType.value_or("application/octet-stream") +
                   "\r\n\r\n");
            body.insert(body.end(), field.file->File.begin(), field.file->File.end());
        } else {
            append("Content-Disposition: form-data; name=\"" + field.name + "\"\r\n\r\n");
            append(field.text);
        }
    }
    // The two trailing dashes mark the end of the last part.
    append("\r\n--" + boundary + "--\r\n");
    return body;
}

std::string HttpManager::UploadFile(const std::string& url, const std::string& fileName,
                                    const std::vector<std::uint8_t>& data,
                                    const ParamList* paramList) {
    std::string boundary = NewBoundary();
    // curl does not copy POSTFIELDS, so this vector must stay unchanged until Perform returns. Its
    // parts use the same boundary that the Content-Type header announces.
    std::vector<std::uint8_t> body = BuildMultipartBody(boundary, paramList, fileName, data);
    try {
        TransferSetting::Values setting = TransferSetting::Get();
        Engine::CurlEasy::Policy policy = setting.Policy(setting.maxMemoryBodyBytes);
        // Replaces the general total time-out with the one for uploads.
        policy.totalTimeoutMs = setting.uploadTimeoutMs;
        Engine::CurlEasy easy(url, policy);
        easy.Set(CURLOPT_POST, 1L);
        easy.Set(CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
        easy.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // A fresh, empty cookie store for this exchange.
        easy.Set(CURLOPT_COOKIEFILE, "");
        std::string contentType =
            "Content-Type: multipart/form-data; charset=utf-8; boundary=" + boundary;
        curl_slist* headerList = curl_slist_append(nullptr, contentType.c_str());
        // An empty value removes curl's own Expect header, so the body is sent without waiting for
        // a 100 answer.
        headerList = curl_slist_append(headerList, "Expect:");
        // curl keeps only a pointer to the list, so the owner has to hold it past Perform.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headersOwner(
            headerList, &curl_slist_free_all);
        easy.Set(CURLOPT_HTTPHEADER, headerList);
        std::string answer;
        easy.SetBodyWriter([&answer](std::string_view data) {
            answer.append(data);
            return true;
        });
        easy.Perform();
        long status = easy.ResponseCode();
        // Error statuses are web errors: their body is read and dropped.
        if (status >= 400)
            return {};
        // The memory bound is applied again to the inflated text, since the policy's bound was set
        // for the exchange itself.
        if (Lower(easy.Header("content-encoding")).find("gzip") != std::string::npos)
            answer = Gunzip(answer, setting.maxMemoryBodyBytes);
        if (status != 200)
            std::cout << "upload file error " << std::flush;
        // A status such as 201 is noted on the console, yet its text is still returned.
        return answer;
    } catch (const IOException& e) {
        // A web error, or an answer past the memory bound.
        Engine::Debug::LogError(e.what());
        return {};
    }
}

}  // namespace Vorn::Framework
