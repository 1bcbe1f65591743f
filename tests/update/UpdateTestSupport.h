#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestServers.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "support/StepUntil.h"
#include "update/TransferSetting.h"
#include "update/WebManager.h"

namespace UpdateTest {

// A player driven by a virtual clock, a captured log, a temporary folder, and
// short transfer time-outs so that stalls fail quickly.
class TransferTest : public testing::Test {
protected:
    void SetUp() override {
        log = Engine::CaptureLogSink::Install();
        dir = MakeTempDir("vorn-update");
        auto setting = Vorn::Framework::TransferSetting::Values{};
        setting.connectTimeoutMs = 2000;
        setting.readWriteTimeoutMs = 1000;
        Vorn::Framework::TransferSetting::Set(setting);
    }
    void TearDown() override {
        Vorn::Framework::WebManager::Instance().StopAllDownload();
        EXPECT_TRUE(
            Vorn::Framework::WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        Vorn::Framework::TransferSetting::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Runs frames until `done` holds; false when the deadline passed first.
    bool FramesUntil(const std::function<bool()>& done,
                     std::chrono::seconds deadline = std::chrono::seconds(10)) {
        return done() || VornTest::StepUntil(player, done, 0.02f, deadline);
    }

    bool LogContains(const std::string& text) const {
        for (const auto& record : log->Records()) {
            if (record.message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    Engine::Player player;
    std::shared_ptr<Engine::CaptureLogSink> log;
    std::string dir;
};

}  // namespace UpdateTest
