#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "engine/render/Bitmap.h"
#include "support/PictureTest.h"

namespace fs = std::filesystem;

namespace {

// Plays the sample on the virtual clock with `extra` options; its trace goes to `trace`.
ProgramRun Play(const fs::path& dir, const std::string& extra, std::string& trace) {
    ProgramRun run =
        RunVorn("run --virtual-clock --quiet --strict --data-dir '" + (dir / "data").string() +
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
    fs::path dir = FreshFolder("clicks");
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

    ProgramRun missing = Play(FreshFolder("missing"), "--frames 20 --click noSuchButton", trace);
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
        // Panned, zoomed and turned: the tiles in perspective, the tip still over the hall.
        {"town-map-moved", "--drag TownMap,120,-40 --pinch TownMap,1.02 --twist TownMap,3"},
    };
    for (const auto& row : rows) {
        fs::path dir = FreshFolder(row.name);
        std::string trace;
        fs::path shot = dir / "shot.png";
        ProgramRun run = Play(dir, "--screenshot '" + shot.string() + "' " + row.options, trace);
        ASSERT_EQ(run.exitCode, 0) << row.name << "\n" << run.output << trace;
        EXPECT_TRUE(VornTest::PictureMatches(Engine::Bitmap::ReadPng(shot.string()), row.name))
            << row.name;
    }
}

namespace {

// Where the camera came to rest ("camera rests at x 81, height 200, z -190,
// turned 0"), the last time it did; empty when it never moved.
std::vector<float> RestingPose(const std::string& trace) {
    std::size_t at = trace.rfind("camera rests at ");
    if (at == std::string::npos)
        return {};
    float x = 0, height = 0, z = 0, turned = 0;
    if (std::sscanf(trace.c_str() + at, "camera rests at x %f, height %f, z %f, turned %f", &x,
                    &height, &z, &turned) != 4) {
        return {};
    }
    return {x, height, z, turned};
}

}  // namespace

// The camera rig starts at x 110, height 380, z -380, looking north 45 degrees down.
TEST(TownScreens, TheTownCameraFollowsInjectedGestures) {
    struct Row {
        const char* name;
        const char* options;
        std::function<bool(float x, float height, float z, float turned)> expected;
    } rows[] = {
        // The map follows the finger: dragged left, the camera goes right.
        {"drag-left", "--drag TownMap,-200,0",
         [](float x, float h, float z, float t) {
             return x > 200 && h == 380 && z == -380 && t == 0;
         }},
        {"drag-up", "--drag TownMap,0,150",
         [](float x, float h, float z, float t) {
             return x == 110 && h == 380 && z < -450 && t == 0;
         }},
        // Pinched far out or in, the zoom stops at its limits.
        {"pinch-out", "--pinch TownMap,3", [](float, float h, float, float) { return h == 200; }},
        {"pinch-in", "--pinch TownMap,0.3", [](float, float h, float, float) { return h == 400; }},
        // Turned, the camera swings round the point it looks at, keeping its height.
        {"twist", "--twist TownMap,3",
         [](float x, float h, float z, float t) {
             return t > 10 && t < 90 && h == 380 && std::abs(std::hypot(x - 110, z) - 380) < 2;
         }},
    };
    for (const auto& row : rows) {
        fs::path dir = FreshFolder(std::string("gesture-") + row.name);
        std::string trace;
        ProgramRun run = Play(dir, row.options, trace);
        ASSERT_EQ(run.exitCode, 0) << row.name << "\n" << run.output << trace;
        auto pose = RestingPose(trace);
        ASSERT_EQ(pose.size(), 4u) << row.name << ": the camera never came to rest\n" << trace;
        EXPECT_TRUE(row.expected(pose[0], pose[1], pose[2], pose[3]))
            << row.name << ": rests at x " << pose[0] << ", height " << pose[1] << ", z " << pose[2]
            << ", turned " << pose[3];
    }
    // A finger that lands on a window (the mail list) is the UI's: the map stays.
    std::string trace;
    ProgramRun run = Play(FreshFolder("gesture-on-ui"), "--drag List,-200,0", trace);
    ASSERT_EQ(run.exitCode, 0) << run.output << trace;
    EXPECT_NE(trace.find("[vorn] drag List,-200,0"), std::string::npos) << trace;
    EXPECT_TRUE(RestingPose(trace).empty()) << trace;
}

// A finger dragged up the mail list scrolls it, as on a device: the list
// reaches letters it does not reach by itself and comes to rest where it did
// before (the picture), and the map under the window stays where it was.
TEST(TownScreens, ADragOnTheMailListScrollsIt) {
    std::string still, dragged;
    ProgramRun alone = Play(FreshFolder("mail-list-alone"), "--frames 200", still);
    ASSERT_EQ(alone.exitCode, 0) << alone.output << still;
    EXPECT_EQ(still.find("mail shows letter 20"), std::string::npos) << still;
    fs::path dir = FreshFolder("drag-mail-list");
    fs::path shot = dir / "shot.png";
    ProgramRun run = Play(
        dir, "--frames 200 --drag List,0,300@10 --screenshot '" + shot.string() + "'", dragged);
    ASSERT_EQ(run.exitCode, 0) << run.output << dragged;
    EXPECT_NE(dragged.find("[vorn] drag List,0,300"), std::string::npos) << dragged;
    EXPECT_NE(dragged.find("mail shows letter 20"), std::string::npos) << dragged;
    EXPECT_TRUE(RestingPose(dragged).empty()) << dragged;
    EXPECT_TRUE(
        VornTest::PictureMatches(Engine::Bitmap::ReadPng(shot.string()), "town-mail-dragged"));
}

// Text typed into the login window's name field names the mayor; like keys on
// a keyboard it goes in at the caret, after the name already there.
TEST(TownScreens, TypedTextReachesTheInputField) {
    std::string trace;
    ProgramRun run =
        Play(FreshFolder("type-name"), "--type inputName,Aldric --click btnLogin", trace);
    ASSERT_EQ(run.exitCode, 0) << run.output << trace;
    EXPECT_NE(trace.find("[vorn] type into inputName"), std::string::npos) << trace;
    EXPECT_NE(trace.find("mayor named MayorAldric"), std::string::npos) << trace;

    ProgramRun bad = Play(FreshFolder("type-bad"), "--type inputName", trace);
    EXPECT_EQ(bad.exitCode, 2) << "a bad form is bad usage\n" << bad.output;
    EXPECT_NE(bad.output.find("--type needs NAME,TEXT[@FRAME], not 'inputName'."),
              std::string::npos)
        << bad.output;
    ProgramRun button = Play(FreshFolder("type-button"), "--frames 30 --type lbStatus,x", trace);
    EXPECT_EQ(button.exitCode, 1) << button.output;
    EXPECT_NE(button.output.find("could not type into 'lbStatus'"), std::string::npos)
        << button.output;
}

TEST(TownScreens, BadOrUnplayedGesturesFailTheRun) {
    // A bad form is bad usage (exit 2); a gesture that never played fails the run.
    struct Row {
        const char* options;
        int exitCode;
        const char* message;
    } rows[] = {
        {"--drag TownMap,-200", 2, "--drag needs NAME,DX,DY[@FRAME], not 'TownMap,-200'."},
        {"--pinch TownMap,0", 2, "--pinch: the factor must be above 0, not 'TownMap,0'."},
        {"--twist TownMap,x@3", 2, "--twist needs NAME,DEGREES[@FRAME], not 'TownMap,x@3'."},
        {"--drag TownMap,1,2@soon", 2, "--drag: 'TownMap,1,2@soon' has no frame number after '@'."},
        {"--frames 20 --twist Nowhere,10", 1,
         "never played 'twist Nowhere,10': 'Nowhere' was not shown"},
    };
    for (const auto& row : rows) {
        std::string trace;
        ProgramRun run = Play(FreshFolder("bad-gesture"), row.options, trace);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.options << "\n" << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << row.options << "\n"
                                                                   << run.output;
    }
}
