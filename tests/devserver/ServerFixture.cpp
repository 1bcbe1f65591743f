/*
 * Runs a development server inside the test process and gives tests control over what would
 * otherwise vary. SetUp makes a folder for each test, StartServer writes the accounts there and
 * starts the server with callbacks into the fixture, and TearDown undoes both. The callbacks read
 * the fixture's clock, number the passports and collect log lines under a lock. Port and Server
 * may be used only after a start, since until then there is no server object.
 */
#include "ServerFixture.h"

#include <unistd.h>

#include <fstream>
#include <thread>

#include "devserver/PasswordHash.h"

void ServerFixture::SetUp() {
    _folder = std::filesystem::temp_directory_path() /
              ("vorn-devserver-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(_folder);
}

// The server goes first because its callbacks use the fixture's members and its files lie in the
// folder. A test that never started one has nothing to stop.
void ServerFixture::TearDown() {
    if (_server)
        _server->Stop();
    _server.reset();
    std::filesystem::remove_all(_folder);
}

std::string ServerFixture::AccountJson(const std::string& username, const std::string& password,
                                       const std::string& characterJson) {
    // The values are pasted in unescaped, so names must hold no quotes or backslashes, and
    // `characterJson` must be a complete JSON object.
    std::string entry = "{\"username\":\"" + username + "\",\"passwordHash\":\"" +
                        Vorn::Tools::PasswordHash::Create(password, 1000) + "\"";
    if (!characterJson.empty())
        entry += ",\"character\":" + characterJson;
    return entry + "}";
}

std::string ServerFixture::DefaultAccounts() {
    return "{\"accounts\":[" + AccountJson("ann", "ann-secret") + "," +
           AccountJson("veteran", "old-hand", R"({"name":"Veteran","level":12,"gold":5000})") +
           "," + AccountJson("pauper", "no-coin", R"({"name":"Pauper","gold":0})") + "]}";
}

void ServerFixture::StartServer(const std::string& accountsJson,
                                const std::function<void(Vorn::Tools::DevServerOptions&)>& adjust) {
    std::string path = (_folder / "accounts.json").string();
    std::ofstream(path) << accountsJson;
    Vorn::Tools::DevServerOptions options;
    options.Port = 0;
    options.AccountsFile = path;
    options.BuildMilliseconds = BUILD_MILLISECONDS;
    options.Clock = [this] { return _now.load(); };
    // The counter is raised before use, so the first passport is "passport-1".
    options.NewPassport = [this] { return "passport-" + std::to_string(++_passports); };
    options.Log = [this](const std::string& line) {
        std::lock_guard lock(_logLock);
        _log.push_back(line);
        _logChanged.notify_all();
    };
    // Runs after the defaults are set and before the server is built, so a test can override any
    // of them.
    if (adjust)
        adjust(options);
    _server = std::make_unique<Vorn::Tools::DevServer>(options);
    _server->Start();
}

void ServerFixture::StartScriptedServer(const std::string& scriptText) {
    std::string path = (_folder / "server.lua").string();
    std::ofstream(path) << scriptText;
    StartServer(DefaultAccounts(),
                [&](Vorn::Tools::DevServerOptions& options) { options.Script = path; });
}

// Returns a copy, so the caller can walk through it without the lock while new lines arrive.
std::vector<std::string> ServerFixture::LogLines() {
    std::lock_guard lock(_logLock);
    return _log;
}

std::string ServerFixture::WaitForLog(const std::string& text, std::chrono::milliseconds wait) {
    std::unique_lock lock(_logLock);
    std::string found;
    // The whole log is searched on each wake-up, the first time before any waiting, so a line
    // logged before the call is found too. On a timeout `found` is still empty.
    _logChanged.wait_for(lock, wait, [&] {
        for (const auto& line : _log)
            if (line.find(text) != std::string::npos) {
                found = line;
                return true;
            }
        return false;
    });
    return found;
}

bool ServerFixture::WaitUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    // The condition is tested before the deadline, so it is tried at least once even with a zero
    // wait.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
