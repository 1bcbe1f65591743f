/*
 * Runs the HTTP code against a real server on loopback, so that status codes, redirects and
 * refused connections come from actual transfers. HttpManager and WebRequest need frames: a
 * transfer goes on in the background, but its handler runs only when a FrameDriver steps the
 * player. HttpHelper needs none; its synchronous calls finish before they return, and its
 * asynchronous download reports from another thread, which Completion waits for. Log lines are
 * part of the expected results, so those tests install a capturing sink before making the request.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FrameDriver.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/WebRequest.h"
#include "network/HttpHelper.h"
#include "network/HttpManager.h"

using namespace std::chrono_literals;
using NetworkTest::FrameDriver;
using Vorn::Framework::Network::HttpHelper;
using Vorn::Framework::Network::HttpManager;
using Vorn::Framework::Network::HttpRequest;

// Debian's cpp-httplib is a shared library built without ThreadSanitizer: the
// sanitizer cannot see the locking inside it and reports its own threads' work on
// its buffers as races. Those reports are about the test server, not our code.
extern "C" const char* __tsan_default_suppressions() {
    // ThreadSanitizer's runtime calls this hook for extra suppression rules. The rule covers races
    // with the library in their stacks; in a build without the sanitizer nothing calls it.
    return "race:libcpp-httplib.so\n";
}

namespace {

// A real HTTP server on 127.0.0.1 and a free port for one test.
class LocalHttpServer {
public:
    // Sets up the routes before the accept thread starts, then binds, so the port is known and Url
    // works as soon as the constructor returns.
    LocalHttpServer() {
        _server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello body", "text/plain");
        });
        _server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        _server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/hello");
        });
        _server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            // Points back to itself, so a client that follows redirects must give up at its own
            // limit.
            res.set_header("Location", "/loop");
        });
        _server.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        _server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            std::string body;
            // Numbers from 0 to 9999 with a comma each make 20 + 270 + 3600 + 45000 = 48890 bytes,
            // well above the 1000-byte bound used below.
            for (int i = 0; i < 10000; ++i)
                body += std::to_string(i) + ",";
            res.set_content(body, "application/octet-stream");
        });
        _server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        _server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            std::string out = req.get_header_value("Content-Type") + "|";
            // The library keeps the parsed parameters sorted by key, so "city" is written before
            // "name" whatever order the client sent. Echoing the decoded values shows whether the
            // client escaped them properly.
            for (const auto& [key, value] : req.params)
                out += key + "=" + value + ";";
            res.set_content(out, "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // A stop before the accept loop runs would be missed by it.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~LocalHttpServer() {
        // stop makes listen_after_bind return, which lets the join finish. The join has to come
        // before the members go, since the thread uses the server and destroying a joinable thread
        // ends the process.
        _server.stop();
        _thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// A URL on a loopback port nobody listens on (bound for a moment, then freed).
std::string RefusedUrl() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so bind lets the system choose a free one, and getsockname reads back
    // which it was. listen is not called.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
}

struct Result {
    // -1 marks a result no handler has filled in; 0 would not do, as it is the code reported when
    // no response came.
    int32_t code = -1;
    std::optional<std::string> body;
    int frame = -1;
};

// The handler keeps a reference to the vector, so the vector must outlive the request or the
// request must be dropped first.
HttpRequest::Handler Into(std::vector<Result>& results, FrameDriver& frames) {
    return HttpRequest::Handler::FromCallable(
        [&results, &frames](int32_t code, const std::optional<std::string>& body) {
            (void)frames;
            results.push_back({code, body, Engine::Time::frameCount()});
        });
}

// Gives an empty string for a file that cannot be opened as well as for an empty one, so a caller
// that cares must check that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id keeps test processes that run side by side out of each other's files. Only the
// path is built; no directory is made.
std::string TempPath(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) /
            ("vorn_http_" + std::to_string(::getpid())) / name)
        .string();
}

// Waits for a completion that arrives on a pool thread.
struct Completion {
    // Guards calls, which the callback fills on one thread while the test waits on another.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<bool, std::string>> calls;

    // The callback holds a pointer to this object, which must therefore outlive the download. It
    // notifies with the lock held, so a waiter cannot return and destroy the condition variable
    // while it is still being signalled.
    HttpHelper::CompleteFunction Function() {
        return HttpHelper::CompleteFunction::FromCallable([this](bool ok, const std::string& tag) {
            std::lock_guard guard(lock);
            calls.emplace_back(ok, tag);
            changed.notify_all();
        });
    }
    // Returns false after ten seconds without enough calls. The count is tested before sleeping,
    // so a completion that came early is not missed.
    bool Wait(std::size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 10s, [&] { return calls.size() >= count; });
    }
};

}  // namespace

TEST(HttpManager, GetAndPostReachTheirHandlersOnALaterFrame) {
    LocalHttpServer server;
    FrameDriver frames;
    auto log = Engine::CaptureLogSink::Install();
    std::vector<Result> results;
    frames.Frame();
    // Taken before the requests are issued; each handler must see a higher frame count, which
    // shows that none runs inside Get or Post.
    int issued = Engine::Time::frameCount();
    HttpManager::Instance().Get(server.Url("/hello"), Into(results, frames));
    HttpManager::Instance().Post(server.Url("/form"), {{"name", "Ann Lee"}, {"city", "a&b=c"}},
                                 Into(results, frames));
    ASSERT_TRUE(frames.Until([&] { return results.size() == 2; }));
    // The two may finish in either order, on different frames.
    std::sort(results.begin(), results.end(),
              [](const Result& a, const Result& b) { return a.body < b.body; });
    for (const auto& result : results) {
        EXPECT_GT(result.frame, issued);
        EXPECT_EQ(result.code, 200);
    }
    // Sorting by body puts the form reply first, as "a" comes before "h". The value "a&b=c" comes
    // back whole only if its & and = were escaped in the request.
    EXPECT_EQ(results[0].body, std::optional<std::string>(
                                   "application/x-www-form-urlencoded|city=a&b=c;name=Ann Lee;"));
    EXPECT_EQ(results[1].body, std::optional<std::string>("hello body"));
    EXPECT_TRUE(log->Lines(Engine::LogType::Log).empty());
    EXPECT_EQ(HttpManager::Instance().PendingCount(), 0u);
}

// An HTTP error and a network error are kept apart: a 404 is an answer and sets only the first
// flag, while a refused port has code 0 and sets only the second. The redirect loop has both a
// code, 302 from the last answer, and the network flag.
TEST(HttpManager, FailuresGiveNoBodyAndLogTheFlags) {
    LocalHttpServer server;
    struct Case {
        const char* name;
        std::string url;
        int32_t code;
        // Compared as a whole line, escaped bytes included. In the literals the space after the
        // last escape also ends it; an F placed right there would be read as one more hex digit.
        const char* line;
    } cases[] = {
        {"not found", server.Url("/missing"), 404,
         "_request.responseCode : 404 isHttpError: True isNetworkError\xEF\xBC\x9A False"},
        {"refused connection", RefusedUrl(), 0,
         "_request.responseCode : 0 isHttpError: False isNetworkError\xEF\xBC\x9A True"},
        {"file URL", "file:///etc/hostname", 0,
         "_request.responseCode : 0 isHttpError: False isNetworkError\xEF\xBC\x9A True"},
        {"redirect loop", server.Url("/loop"), 302,
         "_request.responseCode : 302 isHttpError: False isNetworkError\xEF\xBC\x9A True"},
    };
    for (const auto& c : cases) {
        FrameDriver frames;
        auto log = Engine::CaptureLogSink::Install();
        std::vector<Result> results;
        HttpManager::Instance().Get(c.url, Into(results, frames));
        ASSERT_TRUE(frames.Until([&] { return !results.empty(); })) << c.name;
        EXPECT_EQ(results[0].code, c.code) << c.name;
        EXPECT_FALSE(results[0].body.has_value()) << c.name;
        EXPECT_EQ(log->Lines(Engine::LogType::Log), std::vector<std::string>{c.line}) << c.name;
    }
}

TEST(WebRequest, BodyPastItsBoundIsANetworkError) {
    LocalHttpServer server;
    struct Case {
        const char* name;
        // -1 switches the bound off. The default lets the 48890 bytes through, and 1000 does not.
        std::int64_t maxBodyBytes;
        bool fails;
    } cases[] = {
        {"default bound", Engine::WebRequest::DEFAULT_MAX_BODY_BYTES, false},
        {"bound below the body", 1000, true},
        {"no bound", -1, false},
    };
    for (const auto& c : cases) {
        FrameDriver frames;
        auto request = Engine::WebRequest::Get(server.Url("/big"));
        request->SetMaxBodyBytes(c.maxBodyBytes);
        request->SendWebRequest();
        ASSERT_TRUE(frames.Until([&] { return request->isDone(); })) << c.name;
        EXPECT_EQ(request->isNetworkError(), c.fails) << c.name;
        if (c.fails) {
            EXPECT_NE(request->error().find("larger than the 1000 bytes allowed"),
                      std::string::npos)
                << c.name << ": " << request->error();
            // A body that breaks the bound is dropped as a whole; the part already received is not
            // offered as text.
            EXPECT_TRUE(request->text().empty()) << c.name;
        } else {
            EXPECT_EQ(request->text().substr(0, 8), "0,1,2,3,") << c.name;
        }
    }
}

TEST(HttpManager, RequestsFinishedByTheSameFrameAreHandledInIssueOrder) {
    LocalHttpServer server;
    FrameDriver frames;
    std::vector<Result> results;
    HttpManager::Instance().Get(server.Url("/missing"), Into(results, frames));
    HttpManager::Instance().Get(server.Url("/hello"), Into(results, frames));
    HttpManager::Instance().Get(server.Url("/big"), Into(results, frames));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the transfers without stepping a frame, so all three are finished before any can
    // be handled. Stepping here could spread them over several frames and hide the order.
    while (Engine::WebRequest::ActiveTransferCount() > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(Engine::WebRequest::ActiveTransferCount(), 0);
    EXPECT_TRUE(results.empty()) << "nothing is handled before the next frame";
    frames.Frame();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].code, 404);
    EXPECT_EQ(results[1].code, 200);
    EXPECT_EQ(results[2].code, 200);
    // One frame handled all three, so the order seen is that of issue and not of arrival.
    EXPECT_EQ(results[0].frame, results[2].frame);
}

TEST(HttpManager, QuitDropsPendingRequestsWithoutCallingThem) {
    LocalHttpServer server;
    FrameDriver frames;
    std::vector<Result> results;
    HttpManager::Instance().Get(server.Url("/hello"), Into(results, frames));
    EXPECT_EQ(HttpManager::Instance().PendingCount(), 1u);
    // Quit empties the list at once, before another frame. The frames after it give a leftover
    // transfer the chance to call its handler, which would then show in results.
    frames.Player().Quit();
    EXPECT_EQ(HttpManager::Instance().PendingCount(), 0u);
    for (int i = 0; i < 5; ++i)
        frames.Frame();
    EXPECT_TRUE(results.empty());
}

TEST(HttpHelper, CheckPathStateIsTrueOnlyFor200) {
    LocalHttpServer server;
    struct Case {
        const char* name;
        // Redirects count as failures here: /moved answers 302 and logs its status name, though
        // its target would give 200.
        std::string url;
        bool expected;
        std::string logged;  // the start of the one log line, empty for none
    } cases[] = {
        {"200", server.Url("/hello"), true, ""},
        {"redirect is not followed", server.Url("/moved"), false, "error code :Found"},
        {"404", server.Url("/missing"), false, "error code :NotFound"},
        {"refused", RefusedUrl(), false, "Failed to connect"},
        {"not a web URL", "file:///etc/hostname", false, "Protocol \"file\" not supported"},
    };
    for (const auto& c : cases) {
        auto log = Engine::CaptureLogSink::Install();
        EXPECT_EQ(HttpHelper::CheckPathState(c.url), c.expected) << c.name;
        auto lines = log->Lines(Engine::LogType::Log);
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            // rfind with start 0 matches at the very beginning or not at all, so this is a prefix
            // test; the rest of the line may vary.
            EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << c.name << ": " << lines[0];
        }
    }
}

TEST(HttpHelper, SyncDownLoadWritesTheBodyOrLeavesAnEmptyFile) {
    LocalHttpServer server;
    std::string big;
    for (int i = 0; i < 10000; ++i)
        big += std::to_string(i) + ",";
    struct Case {
        const char* name;
        std::string url;
        bool ok;
        std::string content;
    } cases[] = {
        {"body", server.Url("/big"), true, big},
        {"redirect followed", server.Url("/moved"), true, "hello body"},
        {"empty body", server.Url("/empty"), true, ""},
        {"unreachable", RefusedUrl(), false, ""},
        {"not found", server.Url("/missing"), false, ""},
    };
    for (const auto& c : cases) {
        std::string path = TempPath(std::string("sync/") + c.name + "/file.bin");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The old text shows that the file is emptied even when the download fails, and that
        // nothing of it remains behind a shorter body.
        std::ofstream(path) << "old content";
        auto log = Engine::CaptureLogSink::Install();
        Completion completion;
        HttpHelper helper(path, c.url, c.name, completion.Function());
        EXPECT_EQ(helper.SyncDownLoad(), c.ok) << c.name;
        // Read with no wait and no lock: the callback must have run, exactly once, by the time
        // SyncDownLoad returns.
        ASSERT_EQ(completion.calls.size(), 1u) << c.name;
        EXPECT_EQ(completion.calls[0], std::make_pair(c.ok, std::string(c.name))) << c.name;
        // Needed because ReadFile gives the same empty string for a missing file, which would pass
        // the failure cases.
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        EXPECT_EQ(ReadFile(path), c.content) << c.name;
        EXPECT_EQ(log->Lines(Engine::LogType::Error).size(), c.ok ? 0u : 1u) << c.name;
        EXPECT_EQ(log->Lines(Engine::LogType::Exception).size(), c.ok ? 0u : 1u) << c.name;
    }
}

TEST(HttpHelper, AsyDownLoadCompletesOnAPoolThread) {
    LocalHttpServer server;
    std::string big;
    for (int i = 0; i < 10000; ++i)
        big += std::to_string(i) + ",";
    // Kept in a variable because each call picks a port anew, and this case needs the same URL in
    // its request and in its expected error.
    std::string refused = RefusedUrl();
    struct Case {
        const char* name;
        std::string url;
        bool ok;
        std::string content;  // of the file when ok
        std::string error;    // the start of the error line otherwise
    } cases[] = {
        {"body", server.Url("/big"), true, big, ""},
        {"empty body", server.Url("/empty"), true, "", ""},
        {"not found", server.Url("/missing"), false, "", "Download error:not found NotFound"},
        {"refused", refused, false, "", refused + " : Failed to connect"},
        {"not a web URL", "file:///etc/hostname", false, "", "file:///etc/hostname : Protocol"},
    };
    for (const auto& c : cases) {
        std::string path = TempPath(std::string("async/") + c.name + "/deeper/file.bin");
        // Clears what an earlier run left, so the helper has to make the missing directories
        // itself.
        std::filesystem::remove_all(TempPath(std::string("async/") + c.name));
        auto log = Engine::CaptureLogSink::Install();
        Completion completion;
        auto caller = std::this_thread::get_id();
        std::thread::id completedOn;
        HttpHelper helper(path, c.url, c.name,
                          HttpHelper::CompleteFunction::FromCallable(
                              [&, inner = completion.Function()](bool ok, const std::string& t) {
                                  // Written before inner takes the lock. Since Wait takes the same
                                  // lock before it sees the call, the test thread reads a finished
                                  // value.
                                  completedOn = std::this_thread::get_id();
                                  inner(ok, t);
                              }));
        helper.AsyDownLoad();
        ASSERT_TRUE(completion.Wait(1)) << c.name;
        std::lock_guard guard(completion.lock);
        EXPECT_EQ(completion.calls[0], std::make_pair(c.ok, std::string(c.name))) << c.name;
        EXPECT_NE(completedOn, caller) << c.name;
        if (c.ok) {
            EXPECT_EQ(ReadFile(path), c.content) << c.name;
            EXPECT_TRUE(log->Lines(Engine::LogType::Error).empty()) << c.name;
        } else {
            // The log is read as soon as the completion is seen, so the error line has to be
            // written before the callback is called.
            auto errors = log->Lines(Engine::LogType::Error);
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.name << ": " << errors[0];
        }
    }
}

TEST(HttpHelper, AsyDownLoadReportsAFileThatCannotBeMade) {
    LocalHttpServer server;
    std::string dir = TempPath("async-blocked");
    // A directory cannot be opened as a file for writing whatever the user's rights, so this fails
    // for root as well, where a read-only directory would not. The URL itself is good, which
    // leaves the file as the only cause.
    std::filesystem::create_directories(dir + "/file.bin");  // a directory where the file should go
    auto log = Engine::CaptureLogSink::Install();
    Completion completion;
    HttpHelper helper(dir + "/file.bin", server.Url("/hello"), "blocked", completion.Function());
    helper.AsyDownLoad();
    ASSERT_TRUE(completion.Wait(1));
    std::lock_guard guard(completion.lock);
    EXPECT_EQ(completion.calls[0], std::make_pair(false, std::string("blocked")));
    auto errors = log->Lines(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("error:", 0), 0u) << errors[0];
}
