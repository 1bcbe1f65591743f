/*
 * Plays small packages with vorn run and judges each by its exit code and console text: scripts
 * that work, scripts that fail, a package that cannot be opened and a start file that is too
 * large. Most tests get their package from PackScripts and let the Lua script print markers to
 * search for. Every run uses the virtual clock and keeps its data folder beside the package. The
 * frame count is left out only where the run is expected to end by its own failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"

namespace fs = std::filesystem;

// The script counts its updates and prints the count from the quit hook, so that one line shows
// both that the hooks ran in order and that the script's state lasted between frames.
TEST(RunPackage, ScriptsOfThePackageDriveTheFrames) {
    fs::path dir = PackScripts("run-ok", R"(
        local frames = 0
        function LuaGameAppStart() print('started on ' .. Engine.Application.platform) end
        function LuaGameAppUpdate() frames = frames + 1 end
        function LuaGameAppQuit() print('quit after ' .. frames) end
    )");
    ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() +
                             "' --frames 30 --virtual-clock --strict --data-dir '" +
                             (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("started on 6"), std::string::npos) << run.output;
    // The boot takes a few frames before the scripts start; the rest are theirs.
    EXPECT_NE(run.output.find("quit after 2"), std::string::npos) << run.output;
}

TEST(RunPackage, ScriptErrorAtStartIsReportedWithTracebackAndFails) {
    fs::path dir = PackScripts("run-error", "local function boot() error('boom') end\nboot()\n");
    ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() +
                             "' --virtual-clock --data-dir '" + (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: the game failed: RequireList:1: boom\nstack traceback:"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("in function 'boot'"), std::string::npos) << run.output;
}

// A 1 MB package whose start file inflates to 1 GiB: refused by its declared
// size before anything is inflated, with no more memory than a plain run.
TEST(RunPackage, AStartFileThatInflatesToAGibibyteIsRefusedWithoutTheMemory) {
    fs::path dir = PackScripts("run-bomb", "function LuaGameAppStart() end\n");
    // Both runs share this command and read whatever app.zip holds at the time, so the difference
    // in peak memory comes from the package alone.
    auto run = [&] {
        return RunVorn("run --package '" + (dir / "app.zip").string() +
                       "' --frames 30 --virtual-clock --data-dir '" + (dir / "data").string() +
                       "'");
    };
    ProgramRun plain = run();
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    // Zeros, sparse on disk: vorn pack deflates them into about a megabyte.
    fs::resize_file(dir / "src/assets/Vorn/Lua/Framework/RequireList.lua", 1ull << 30);
    // Overwrites the small package that the plain run has just played.
    ProgramRun pack =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    // The limit is 2 MiB. It proves that the archive itself is small, so the refusal below can
    // only be about the inflated size.
    EXPECT_LT(fs::file_size(dir / "app.zip"), 2u << 20);
    ProgramRun bomb = run();
    EXPECT_EQ(bomb.exitCode, 1) << bomb.output;
    // The file was resized to 1 << 30, the 1073741824 bytes named here, which is twice the
    // 536870912 allowed.
    EXPECT_NE(bomb.output.find("vorn run: the game failed: Cannot read "
                               "'assets/Vorn/Lua/Framework/RequireList.lua' in '" +
                               (dir / "app.zip").string() +
                               "': the entry is too large (1073741824 bytes, at most 536870912)."),
              std::string::npos)
        << bomb.output;
    // Both peaks are in KiB, so the margin is 64 MiB. Inflating the entry even up to the allowed
    // 512 MiB would go far beyond it.
    EXPECT_LT(bomb.peakResidentKiB, plain.peakResidentKiB + 64 * 1024)
        << "plain run " << plain.peakResidentKiB << " KiB";
}

// A package the file-system step cannot open fails the start-up chain: the run
// ends with that step's error and nothing after the chain runs.
TEST(RunPackage, AStartUpStepThatFailsEndsTheRunWithItsError) {
    // Built by hand, since PackScripts would produce a valid package. Clearing the folder also
    // removes an old trace, whose lines would otherwise be counted below.
    fs::path dir = fs::path(testing::TempDir()) / "vorn-e2e" / "run-bad-package";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "app.zip") << "not a zip";
    ProgramRun run =
        RunVorn("run --package '" + (dir / "app.zip").string() + "' --virtual-clock --data-dir '" +
                (dir / "data").string() + "' --trace '" + (dir / "trace.txt").string() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    auto failed = run.output.find("vorn run: the game failed: ");
    // Has to stop the test: substr throws when it is given npos as its start.
    ASSERT_NE(failed, std::string::npos) << run.output;
    // Cut down to the one line, so that the package's name is looked for in the failure itself and
    // not elsewhere in the output. If no newline follows, the count is huge and substr takes the
    // rest.
    std::string failure = run.output.substr(failed, run.output.find('\n', failed) - failed);
    EXPECT_NE(failure.find("app.zip"), std::string::npos) << "names the package: " << failure;
    std::ifstream trace(dir / "trace.txt");
    std::string line;
    int exceptions = 0;
    while (std::getline(trace, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this
        // counts lines that begin with the word.
        if (line.rfind("exception ", 0) == 0)
            ++exceptions;
    }
    EXPECT_EQ(exceptions, 1) << "only the step's own error";
}

// A failing event handler is caught and logged by the bridge, which goes on,
// and a prefab naming an unknown component loads without it: the run goes on
// too, and only --strict fails it at the end, listing both errors.
TEST(RunPackage, CaughtFailuresEndTheRunOnlyWhenStrict) {
    // The script sets off both failures by itself while starting: it sends an event to its own
    // broken handler and then asks for the odd prefab. Its update counter shows whether play went
    // on afterwards.
    fs::path dir = PackScripts(
        "run-caught", R"(
        local frames = 0
        function LuaGameAppStart()
            local bridge = Vorn.Framework.Lua.LuaEventBridge.Instance
            bridge:SetStringEventHandler(function() error('handler broke') end)
            bridge:SendToLuaEvent('UI_EVENT_Main_btn_Click', nil, nil, nil)
            Vorn.Framework.Asset.AssetManager.GetAsset('Odd', 'GameObject')
        end
        function LuaGameAppUpdate() frames = frames + 1 end
        function LuaGameAppQuit() print('quit after ' .. frames) end
    )",
        {{"Odd.prefab.json", R"({"name": "Odd", "components": [{"type": "NoSuchComponent"}]})"}});
    struct Case {
        const char* name;
        const char* option;
        int exitCode;
    };
    const Case cases[] = {{"default", "", 0}, {"strict", "--strict", 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() +
                                 "' --frames 30 --virtual-clock " + row.option + " --data-dir '" +
                                 (dir / "data").string() + "'");
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        // The text is only the beginning of a number: 27 updates out of the 30 frames pass, and so
        // does any other count from 20 to 29, however many frames the boot takes.
        EXPECT_NE(run.output.find("quit after 2"), std::string::npos) << "played to the end\n"
                                                                      << run.output;
        // True only when the heading and both errors are found. The default row has to give false,
        // and the missing --strict heading is enough for that, even if the errors themselves were
        // logged during play.
        bool listed =
            run.output.find("vorn run: --strict: 2 errors were logged:\n  exception ") !=
                std::string::npos &&
            run.output.find("handler broke") != std::string::npos &&
            run.output.find("  error ") != std::string::npos &&
            run.output.find("unknown component type 'NoSuchComponent'") != std::string::npos;
        EXPECT_EQ(listed, row.exitCode == 1) << run.output;
        // Holds for the strict row too: caught errors are listed at the end and not reported as a
        // failure that stopped the game.
        EXPECT_EQ(run.output.find("the game failed"), std::string::npos) << run.output;
    }
}

// vorn pack adds the framework's own scripts, so LuaSocket's Lua modules load
// from the package and not from the host's disk.
TEST(RunPackage, PackedGamesCarryTheFrameworksScripts) {
    // Printing the type of http.request shows that the module loaded, and the escaped space, `a b`
    // becoming `a%20b`, shows that its code runs.
    fs::path dir = PackScripts("run-socket", R"(
        function LuaGameAppStart()
            local http, url = require('socket.http'), require('socket.url')
            print('socket ' .. type(http.request) .. ' ' .. url.escape('a b'))
        end
    )");
    ProgramRun run = RunVorn("run --package '" + (dir / "app.zip").string() +
                             "' --frames 10 --virtual-clock --strict --data-dir '" +
                             (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("socket function a%20b"), std::string::npos) << run.output;
}

// The console shows the log by level, keeps the chatter for --verbose, and
// names a failure once, without C++ type names.
TEST(RunPackage, TheConsoleShowsWhatTheOptionsAsk) {
    fs::path dir = PackScripts("run-console", R"(
        function LuaGameAppStart()
            print("hello from the script")
            Engine.Debug.LogWarning("a warning")
        end
        function LuaGameAppUpdate() error("boom") end
    )");
    auto run = [&](const std::string& options) {
        return RunVorn("run --package '" + (dir / "app.zip").string() +
                       "' --virtual-clock --frames 60 --data-dir '" + (dir / "data").string() +
                       "' " + options);
    };
    // The script defines no LuaGameAppLateUpdate, and only --verbose mentions that. At the error
    // level the print and the warning both disappear, yet the failure must still be shown. Every
    // row ends with exit code 1 because the update hook fails.
    struct Case {
        const char* options;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"", {"hello from the script", "Warning: a warning"}, {">>>>>>>", "not exists"}},
        {"--verbose", {">>>>>>>", "Lua function LuaGameAppLateUpdate not exists"}, {}},
        {"--log-level error", {}, {"hello from the script", "a warning"}},
    };
    for (const Case& c : cases) {
        ProgramRun ran = run(c.options);
        EXPECT_EQ(ran.exitCode, 1) << c.options << "\n" << ran.output;
        for (const char* text : c.shown)
            EXPECT_NE(ran.output.find(text), std::string::npos) << c.options << ": " << text << "\n"
                                                                << ran.output;
        for (const char* text : c.hidden)
            EXPECT_EQ(ran.output.find(text), std::string::npos) << c.options << ": " << text << "\n"
                                                                << ran.output;
        // The second search starts one character after the first hit, so it finds only a repeat.
        // The assertion between them matters, since npos + 1 wraps to 0 and would search from the
        // start again.
        auto first = ran.output.find("RequireList:6: boom");
        ASSERT_NE(first, std::string::npos) << ran.output;
        EXPECT_EQ(ran.output.find("RequireList:6: boom", first + 1), std::string::npos)
            << "once\n"
            << ran.output;
        EXPECT_EQ(ran.output.find("LuaException"), std::string::npos) << ran.output;
    }
}
