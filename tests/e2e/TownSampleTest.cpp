#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-town" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Plays the sample headless on the virtual clock; the trace is returned in `trace`.
ProgramRun PlayTown(const fs::path& dir, const std::string& extra, std::string* trace = nullptr) {
    ProgramRun run = RunVorn("run --virtual-clock --quiet --data-dir '" + (dir / "data").string() + "' --trace '" +
                             (dir / "trace.txt").string() + "' " + extra);
    if (trace) *trace = ReadFile(dir / "trace.txt");
    return run;
}

}  // namespace

TEST(TownSample, PlaysToTheEndAgainstTheInProcessServer) {
    fs::path dir = Scratch("plays");
    std::string trace;
    ProgramRun run = PlayTown(dir, "", &trace);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* step : {"[town] signed in as ''", "[town] logged in", "[town] character created",
                             "[town] town of 25 grids", "is now Farm", "[town] pong 3", "[town] quitting",
                             "[town] quit"}) {
        EXPECT_NE(trace.find(step), std::string::npos) << step << "\n" << trace;
    }
}

TEST(TownSample, TwoVirtualClockRunsGiveTheSameTrace) {
    std::string first, second;
    ASSERT_EQ(PlayTown(Scratch("trace-a"), "", &first).exitCode, 0);
    ASSERT_EQ(PlayTown(Scratch("trace-b"), "", &second).exitCode, 0);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(TownSample, AStoppedServerFailsWithTheConnectionError) {
    fs::path dir = Scratch("no-server");
    // Port 1 on loopback: nothing listens there.
    ProgramRun run = PlayTown(dir, "--server 127.0.0.1:1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: the game failed: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ConnectionRefused"), std::string::npos) << run.output;
}

TEST(TownSample, ShadowPolicyFollowsTheDeviceProfile) {
    struct Case {
        const char* name;
        const char* systemInfo;
        const char* line;
    } cases[] = {
        {"weak", R"({"processorCount": 3, "systemMemorySize": 4096})", "shadows 0"},
        {"strong", R"({"graphicsDeviceType": "OpenGLES3", "graphicsShaderLevel": 50, "supportsInstancing": true,
                       "supportsShadows": true, "processorCount": 8, "systemMemorySize": 6000})", "shadows 2"},
    };
    for (const auto& c : cases) {
        fs::path dir = Scratch(std::string("device-") + c.name);
        std::ofstream(dir / "device.json") << R"({"platform": "Android", "systemInfo": )" << c.systemInfo << "}";
        std::string trace;
        ProgramRun run = PlayTown(dir, "--device '" + (dir / "device.json").string() + "'", &trace);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_NE(trace.find(c.line), std::string::npos) << c.name << "\n" << trace;
    }
}

TEST(TownSample, AMissingPackageIsOneClearLine) {
    ProgramRun run = RunVorn("run --package /nonexistent/app.zip");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vorn run: no app package at '/nonexistent/app.zip'"), std::string::npos) << run.output;
}
