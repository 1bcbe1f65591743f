#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramRun.h"
#include "engine/render/Bitmap.h"
#include "support/PictureTest.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-town-screens" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Plays the sample on the virtual clock with `extra` options; its trace goes to `trace`.
ProgramRun Play(const fs::path& dir, const std::string& extra, std::string& trace) {
    ProgramRun run = RunVorn("run --virtual-clock --quiet --data-dir '" + (dir / "data").string() +
                             "' --trace '" + (dir / "trace.txt").string() + "' " + extra);
    std::ifstream file(dir / "trace.txt");
    std::stringstream text;
    text << file.rdbuf();
    trace = text.str();
    return run;
}

// Where `step` is in the trace, or npos.
std::size_t At(const std::string& trace, const std::string& step) {
    return trace.find(step);
}

}  // namespace

TEST(TownScreens, ClicksOnTheWindowsReachTheirScripts) {
    fs::path dir = Scratch("clicks");
    std::string trace;
    ProgramRun run = Play(dir, "--click btnLogin@5 --click cell_13 --click btnQuit", trace);
    EXPECT_EQ(run.exitCode, 0) << run.output << trace;
    const char* steps[] = {"[town] window Login open",   "[vorn] click btnLogin",
                           "[town] login pressed",       "[town] logged in",
                           "[town] window Login closed", "[town] window Town open",
                           "[vorn] click cell_13",       ": Town Hall",
                           "[town] quit pressed",        "[town] quit"};
    std::size_t last = 0;
    for (const char* step : steps) {
        std::size_t at = At(trace, step);
        ASSERT_NE(at, std::string::npos) << step << "\n" << trace;
        EXPECT_GE(at, last) << step << " out of order\n" << trace;
        last = at;
    }
    // Pressed, the window does not log in a second time by itself.
    EXPECT_EQ(At(trace, "logging in by itself"), std::string::npos) << trace;

    ProgramRun missing = Play(Scratch("missing"), "--frames 20 --click noSuchButton", trace);
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("never clicked 'noSuchButton'"), std::string::npos)
        << missing.output;
}

TEST(TownScreens, ScreenshotsShowTheLoginAndTownWindows) {
    struct Row {
        const char* name;
        const char* options;
    } rows[] = {
        {"town-login-window", "--at-frame 20"},
        {"town-town-window", ""},
    };
    for (const auto& row : rows) {
        fs::path dir = Scratch(row.name);
        std::string trace;
        fs::path shot = dir / "shot.png";
        ProgramRun run = Play(dir, "--screenshot '" + shot.string() + "' " + row.options, trace);
        ASSERT_EQ(run.exitCode, 0) << row.name << "\n" << run.output << trace;
        EXPECT_TRUE(VornTest::PictureMatches(Engine::Bitmap::ReadPng(shot.string()), row.name))
            << row.name;
    }
}
