#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"

namespace fs = std::filesystem;

TEST(RunPackage, ScriptsOfThePackageDriveTheFrames) {
    fs::path dir = PackScripts("run-ok", R"(
        local frames = 0
        function LuaGameAppStart() print('started on ' .. Engine.Application.platform) end
        function LuaGameAppUpdate() frames = frames + 1 end
        function LuaGameAppQuit() print('quit after ' .. frames) end
    )");
    ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() +
                             "' --frames 30 --virtual-clock --data-dir '" + (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("started on 6"), std::string::npos) << run.output;
    // The boot takes a few frames before the scripts start; the rest are theirs.
    EXPECT_NE(run.output.find("quit after 2"), std::string::npos) << run.output;
}

TEST(RunPackage, ScriptErrorAtStartIsReportedWithTracebackAndFails) {
    fs::path dir = PackScripts("run-error", "local function boot() error('boom') end\nboot()\n");
    ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() + "' --virtual-clock --data-dir '" +
                             (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: the game failed: Vorn::Script::Binding::LuaException: RequireList:1: boom\nstack traceback:"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("in function 'boot'"), std::string::npos) << run.output;
}
