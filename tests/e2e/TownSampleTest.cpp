#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/PictureTest.h"
#include "ProgramRun.h"
#include "engine/render/Bitmap.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Plays the sample headless on the virtual clock; the trace is returned in `trace`.
ProgramRun PlayTown(const fs::path& dir, const std::string& extra, std::string* trace = nullptr) {
    ProgramRun run =
        RunVorn("run --virtual-clock --quiet --strict --data-dir '" + (dir / "data").string() +
                "' --trace '" + (dir / "trace.txt").string() + "' " + extra);
    if (trace)
        *trace = ReadFile(dir / "trace.txt");
    return run;
}

}  // namespace

TEST(TownSample, PlaysToTheEndAgainstTheInProcessServer) {
    fs::path dir = FreshFolder("plays");
    std::string trace;
    ProgramRun run = PlayTown(dir, "", &trace);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* step : {"[town] signed in as ''", "[town] logged in",
                             "[town] character created", "[town] town of 25 grids", "is now Farm",
                             "[town] pong 3", "[town] quitting", "[town] quit"}) {
        EXPECT_NE(trace.find(step), std::string::npos) << step << "\n" << trace;
    }
}

// The mail window: a list of thousands of letters in rich-text rows, scrolled
// for the first six frames. Frame 8 comes before any run can end (the game
// waits on more answers of its server than that).
TEST(TownSample, TheMailListLooksAsItDid) {
    fs::path dir = FreshFolder("mail");
    std::string trace;
    ProgramRun run =
        PlayTown(dir, "--screenshot '" + (dir / "mail.png").string() + "' --at-frame 8", &trace);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(trace.find("[town] mail of 5000 letters in 9 rows"), std::string::npos) << trace;
    EXPECT_TRUE(VornTest::PictureMatches(Engine::Bitmap::ReadPng((dir / "mail.png").string()),
                                         "town-mail"));
}

TEST(TownSample, TwoVirtualClockRunsGiveTheSameTrace) {
    std::string first, second;
    ASSERT_EQ(PlayTown(FreshFolder("trace-a"), "", &first).exitCode, 0);
    ASSERT_EQ(PlayTown(FreshFolder("trace-b"), "", &second).exitCode, 0);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(TownSample, AStoppedServerFailsWithTheConnectionError) {
    fs::path dir = FreshFolder("no-server");
    // Port 1 on loopback: nothing listens there.
    ProgramRun run = PlayTown(dir, "--server 127.0.0.1:1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: the game failed: "), std::string::npos) << run.output;
    // The session's refused connect is logged as it is caught; what ends the run
    // is the game's own uncaught error about it.
    EXPECT_NE(run.output.find("cannot connect to the game server at 127.0.0.1:1"),
              std::string::npos)
        << run.output;
}

TEST(TownSample, ShadowPolicyFollowsTheDeviceProfile) {
    struct Case {
        const char* name;
        const char* systemInfo;
        const char* line;
    } cases[] = {
        {"weak", R"({"processorCount": 3, "systemMemorySize": 4096})", "shadows 0"},
        {"strong",
         R"({"graphicsDeviceType": "OpenGLES3", "graphicsShaderLevel": 50, "supportsInstancing": true,
                       "supportsShadows": true, "processorCount": 8, "systemMemorySize": 6000})",
         "shadows 2"},
    };
    for (const auto& c : cases) {
        fs::path dir = FreshFolder(std::string("device-") + c.name);
        std::ofstream(dir / "device.json")
            << R"({"platform": "Android", "systemInfo": )" << c.systemInfo << "}";
        std::string trace;
        ProgramRun run = PlayTown(dir, "--device '" + (dir / "device.json").string() + "'", &trace);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_NE(trace.find(c.line), std::string::npos) << c.name << "\n" << trace;
    }
}

TEST(TownSample, AMissingPackageIsOneClearLine) {
    ProgramRun run = RunVorn("run --package /nonexistent/app.zip");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: no app package at '/nonexistent/app.zip'"),
              std::string::npos)
        << run.output;
}
