#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/DevServer.h"

// Writes an accounts file, starts a development server on a free port with a
// clock the test moves and deterministic passports, and captures its log.
class ServerFixture : public ::testing::Test {
protected:
    static constexpr int64_t START_TIME = 1700000000000;
    static constexpr int64_t BUILD_MILLISECONDS = 60000;

    void SetUp() override;
    void TearDown() override;

    // `accountsJson` is the accounts file's text; the default has "ann" (no
    // character), "veteran" (character "Veteran") and "pauper" (no gold).
    // `adjust` changes the options before the server starts.
    void StartServer(const std::string& accountsJson = DefaultAccounts(),
                     const std::function<void(Vorn::Tools::DevServerOptions&)>& adjust = {});
    // The same, with a server script of that text.
    void StartScriptedServer(const std::string& scriptText);
    static std::string DefaultAccounts();
    // An accounts entry with a cheap hash, for tests that log in often.
    static std::string AccountJson(const std::string& username, const std::string& password,
                                   const std::string& characterJson = "");

    uint16_t Port() const { return _server->Port(); }
    Vorn::Tools::DevServer& Server() { return *_server; }
    void AdvanceClock(int64_t milliseconds) { _now += milliseconds; }
    int64_t Now() const { return _now; }

    std::vector<std::string> LogLines();
    // Waits until a log line contains `text`; returns it, or "" after the deadline.
    std::string WaitForLog(const std::string& text,
                           std::chrono::milliseconds wait = std::chrono::seconds(10));
    // Waits until `condition` holds, polling with a deadline.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds wait = std::chrono::seconds(10));

    std::filesystem::path _folder;
    std::unique_ptr<Vorn::Tools::DevServer> _server;
    std::atomic<int64_t> _now{START_TIME};
    std::atomic<int> _passports{0};
    std::mutex _logLock;  // guards _log
    std::condition_variable _logChanged;
    std::vector<std::string> _log;
};
