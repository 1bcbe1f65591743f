#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// A package folder whose start file is `requireList`, packed with vorn pack.
fs::path PackScripts(const char* name, const std::string& requireList) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-e2e" / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework");
    fs::create_directories(dir / "src" / "resources");
    std::ofstream(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework" / "RequireList.lua")
        << requireList;
    std::ofstream(dir / "src" / "resources" / "VornAssetManagerSetting.json") << R"({"usebundleLoader": false})";
    ProgramRun pack =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    EXPECT_EQ(pack.exitCode, 0) << pack.output;
    return dir;
}

}  // namespace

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

// A 1 MB package whose start file inflates to 1 GiB: refused by its declared
// size before anything is inflated, with no more memory than a plain run.
TEST(RunPackage, AStartFileThatInflatesToAGibibyteIsRefusedWithoutTheMemory) {
    fs::path dir = PackScripts("run-bomb", "function LuaGameAppStart() end\n");
    auto run = [&] {
        return RunVorn("run --package '" + (dir / "app.zip").string() +
                       "' --frames 30 --virtual-clock --data-dir '" + (dir / "data").string() + "'");
    };
    ProgramRun plain = run();
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    // Zeros, sparse on disk: vorn pack deflates them into about a megabyte.
    fs::resize_file(dir / "src/assets/Vorn/Lua/Framework/RequireList.lua", 1ull << 30);
    ProgramRun pack =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    EXPECT_LT(fs::file_size(dir / "app.zip"), 2u << 20);
    ProgramRun bomb = run();
    EXPECT_EQ(bomb.exitCode, 1) << bomb.output;
    EXPECT_NE(bomb.output.find("vorn run: the game failed: Vorn::IOException: Cannot read "
                               "'assets/Vorn/Lua/Framework/RequireList.lua' in '" +
                               (dir / "app.zip").string() +
                               "': the entry is too large (1073741824 bytes, at most 536870912)."),
              std::string::npos)
        << bomb.output;
    EXPECT_LT(bomb.peakResidentKiB, plain.peakResidentKiB + 64 * 1024)
        << "plain run " << plain.peakResidentKiB << " KiB";
}
