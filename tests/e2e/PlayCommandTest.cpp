#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramRun.h"
#include "engine/render/Bitmap.h"

namespace fs = std::filesystem;

namespace {

// An environment variable set for the programs a test starts, put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name))
            _old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

// Windowed runs have no display: SDL's offscreen driver gives a real GL
// context on Mesa's llvmpipe. Mesa's drivers leave allocations behind at exit
// and are unloaded by then, so their leaks cannot be told apart by name; the
// headless runs keep checking ours.
struct Offscreen {
    ScopedEnv video{"SDL_VIDEODRIVER", "offscreen"};
    // No speakers either: SDL's dummy driver takes the sound and plays nothing.
    ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
    ScopedEnv asan{"ASAN_OPTIONS", "detect_leaks=0"};
};

fs::path Scratch(const std::string& name) {
    return FreshFolder("vorn-play/" + name);
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The share of pixels two pictures may differ in, by more than the channel
// tolerance, and still count as the same picture.
constexpr int CHANNEL_TOLERANCE = 2;
constexpr double DIFFERING_SHARE = 0.005;

}  // namespace

// Clicks, typing and a drag go into the window's event queue as SDL events and
// take the way of the mouse and keyboard: the name field gets the text, the
// button logs in with it, the drag moves the town's camera; the GPU renderer's
// window agrees with the CPU rasteriser's picture of the frame.
TEST(PlayCommand, PushedMouseAndKeyEventsPlayTheSample) {
    Offscreen offscreen;
    fs::path dir = Scratch("sample");
    ProgramRun run =
        RunVorn("play --virtual-clock --quiet --size 640x360 --data-dir '" +
                (dir / "data").string() + "' --trace '" + (dir / "trace.txt").string() +
                "' --type inputName,Ada@8 --click btnLogin@14 --drag TownMap,-100,0"
                " --screenshot '" +
                (dir / "window.png").string() + "' --reference '" + (dir / "cpu.png").string() +
                "' --at-frame 12");
    std::string trace = ReadText(dir / "trace.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output << trace;
    const char* steps[] = {"[town] window Login open",   "[vorn] type into inputName",
                           "[vorn] click btnLogin",      "[town] login pressed",
                           "[town] character MayorAda",  "[town] window Town open",
                           "[vorn] drag TownMap,-100,0", "camera rests at x "};
    std::size_t last = 0;
    for (const char* step : steps) {
        std::size_t at = trace.find(step);
        ASSERT_NE(at, std::string::npos) << step << "\n" << trace;
        EXPECT_GE(at, last) << step << " out of order\n" << trace;
        last = at;
    }
    // Dragged left, the camera went right of where it starts (x 110).
    float x = 0;
    ASSERT_EQ(
        std::sscanf(trace.c_str() + trace.rfind("camera rests at x "), "camera rests at x %f", &x),
        1);
    EXPECT_GT(x, 150) << trace;

    Engine::Bitmap window = Engine::Bitmap::ReadPng((dir / "window.png").string());
    Engine::Bitmap cpu = Engine::Bitmap::ReadPng((dir / "cpu.png").string());
    ASSERT_EQ(window.width(), 640);
    ASSERT_EQ(window.height(), 360);
    auto difference = Engine::Bitmap::Compare(cpu, window, CHANNEL_TOLERANCE);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_LE(static_cast<double>(difference.pixelsOverTolerance), DIFFERING_SHARE * 640 * 360)
        << "largest channel difference " << difference.maxChannelDifference;
}

// The mouse dragged up the mail list (pressed, moved and released as SDL
// events in the window's queue) scrolls it: the list reaches letters it does
// not reach by itself.
TEST(PlayCommand, APushedMouseDragScrollsTheMailList) {
    Offscreen offscreen;
    auto play = [](const std::string& name, const std::string& extra) {
        fs::path dir = Scratch(name);
        ProgramRun run = RunVorn(
            "play --virtual-clock --quiet --strict --size 640x360 --frames 200 "
            "--data-dir '" +
            (dir / "data").string() + "' --trace '" + (dir / "trace.txt").string() + "' " + extra);
        return std::make_pair(run, ReadText(dir / "trace.txt"));
    };
    auto [alone, still] = play("mail-alone", "");
    ASSERT_EQ(alone.exitCode, 0) << alone.output << still;
    EXPECT_EQ(still.find("mail shows letter 20"), std::string::npos) << still;
    auto [run, dragged] = play("mail-dragged", "--drag List,0,300@10");
    ASSERT_EQ(run.exitCode, 0) << run.output << dragged;
    EXPECT_NE(dragged.find("[vorn] drag List,0,300"), std::string::npos) << dragged;
    EXPECT_NE(dragged.find("mail shows letter 20"), std::string::npos) << dragged;
}

TEST(PlayCommand, WithoutADisplayItSaysSoInOneLine) {
    ScopedEnv video("SDL_VIDEODRIVER", "no-such-driver");
    fs::path dir = Scratch("no-display");
    ProgramRun run =
        RunVorn("play --frames 3 --quiet --data-dir '" + (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.rfind("vorn play: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("no display to open a window on"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

// No audio device is one warning: the game plays on, silently, to its end.
TEST(PlayCommand, WithoutAnAudioDeviceItWarnsAndPlaysOn) {
    Offscreen offscreen;
    ScopedEnv audio("SDL_AUDIODRIVER", "no-such-driver");
    fs::path dir = Scratch("no-audio");
    ProgramRun run = RunVorn("play --virtual-clock --frames 3 --log-level warning --data-dir '" +
                             (dir / "data").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("No audio device ("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the game plays without sound."), std::string::npos) << run.output;
}

TEST(PlayCommand, BadFormsAreBadUsage) {
    struct Row {
        const char* options;
        const char* message;
    } rows[] = {
        {"--size 640", "--size needs WIDTHxHEIGHT in pixels, not '640'."},
        {"--size 0x100", "--size needs WIDTHxHEIGHT in pixels, not '0x100'."},
        {"--key F3", "--key needs KEY@FRAME, not 'F3'."},
        {"--key F3@soon", "--key: 'F3@soon' has no frame number after '@'."},
        {"--server nowhere", "--server needs HOST:PORT, not 'nowhere'."},
    };
    for (const auto& row : rows) {
        ProgramRun run = RunVorn(std::string("play ") + row.options);
        EXPECT_EQ(run.exitCode, 2) << row.options << "\n" << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << row.options << "\n"
                                                                   << run.output;
    }
}

// F3 (pushed as a key event) shows the developer overlay over the game's top-left corner.
TEST(PlayCommand, TheDeveloperOverlayComesWithItsKey) {
    Offscreen offscreen;
    fs::path dir = Scratch("overlay");
    ProgramRun run =
        RunVorn("play --virtual-clock --quiet --size 640x360 --frames 20 --data-dir '" +
                (dir / "data").string() + "' --trace '" + (dir / "trace.txt").string() +
                "' --key F3@3 --screenshot '" + (dir / "window.png").string() + "'");
    std::string trace = ReadText(dir / "trace.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output << trace;
    EXPECT_NE(trace.find("[vorn] key F3 after frame 3\nlog [vorn] developer overlay shown"),
              std::string::npos)
        << trace;
    // The panel darkens the sample's blue background under it.
    Engine::Bitmap window = Engine::Bitmap::ReadPng((dir / "window.png").string());
    EXPECT_LT(window.GetPixel(12, 100).b, 0.15f);
    EXPECT_GT(window.GetPixel(12, 200).b, 0.2f);

    ProgramRun unnamed = RunVorn("play --key NoSuchKey@3");
    EXPECT_EQ(unnamed.exitCode, 2) << unnamed.output;
    EXPECT_NE(unnamed.output.find("--key: no key is named 'NoSuchKey'."), std::string::npos)
        << unnamed.output;
}

namespace {

// Waits until the trace at `path` holds `text`, or `seconds` of wall-clock time pass.
bool TraceShows(const fs::path& path, const std::string& text, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::yield();
    }
    return false;
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

}  // namespace

// Saved while the game runs, a changed module is the game's from the next
// frame on (its running state kept), and one that does not compile is shown
// and logged while the version before it plays on.
TEST(PlayCommand, WatchedModulesReloadInTheRunningGame) {
    Offscreen offscreen;
    fs::path dir = Scratch("watch");
    fs::path game = dir / "game";
    fs::copy(fs::path(VORN_SOURCE_DIR) / "samples" / "town" / "package", game,
             fs::copy_options::recursive);
    fs::path trace = dir / "trace.txt";
    std::thread editor([&] {
        ASSERT_TRUE(TraceShows(trace, "[town] window Login open", 120));
        Replace(game / "assets/Lua/Town/Game.lua", "Engine.Debug.Log(\"[town] \" .. text)",
                "Engine.Debug.Log(\"[town2] \" .. text)");
        Replace(game / "assets/Lua/Town/Mail.lua", "return Mail", "return = Mail");
    });
    ProgramRun run =
        RunVorn("play '" + game.string() + "' --watch --quiet --size 320x180 --data-dir '" +
                (dir / "data").string() + "' --trace '" + trace.string() + "' --screenshot '" +
                (dir / "window.png").string() + "'");
    editor.join();
    std::string text = ReadText(trace);
    ASSERT_EQ(run.exitCode, 0) << run.output << text;
    std::size_t reloaded = text.find("log [vorn] reloaded Town.Game from assets/Lua/Town/Game.lua");
    ASSERT_NE(reloaded, std::string::npos) << text;
    // The game went on from where it was, through the module's new functions:
    // it logged in by itself once, entered the town and quit by itself. (Other
    // modules that took the old Game.Log as a value still log with it.)
    EXPECT_NE(text.find("[town2] logging in by itself", reloaded), std::string::npos) << text;
    EXPECT_EQ(text.find("logging in by itself"), text.rfind("logging in by itself")) << text;
    EXPECT_EQ(text.find("signed in as"), text.rfind("signed in as")) << text;
    EXPECT_NE(text.find("[town2] entered the game", reloaded), std::string::npos) << text;
    EXPECT_NE(text.find("[town2] quit", reloaded), std::string::npos) << text;
    EXPECT_NE(text.find("error [vorn] reload of Town.Mail failed: Town.Mail:"), std::string::npos)
        << text;
    // The error stays over the game's lower half until a save reloads cleanly.
    Engine::Bitmap window = Engine::Bitmap::ReadPng((dir / "window.png").string());
    Engine::Color shown = window.GetPixel(160, 170);
    EXPECT_GT(shown.r, 0.3f);
    EXPECT_LT(shown.g, 0.2f);

    ProgramRun package = RunVorn("play --watch");
    EXPECT_EQ(package.exitCode, 2) << package.output;
    EXPECT_NE(package.output.find("--watch needs a game folder to watch"), std::string::npos)
        << package.output;
}

namespace {

// Pixels of the picture's upper half (the error panel takes the lower one;
// rows count from the top) bright enough to be the label's white text.
int BrightPixelsInTheUpperHalf(const Engine::Bitmap& picture) {
    int bright = 0;
    for (int y = 0; y < picture.height() / 2 - 2; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            Engine::Color c = picture.GetPixel(x, y);
            if (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f)
                ++bright;
        }
    }
    return bright;
}

}  // namespace

// A label's text changed in a Lua file and a colour changed in the window's
// prefab both show in the running game; a prefab that no longer parses is
// shown over the game and logged while the window made from the version
// before it stays on screen; a saved setting file reloads its record; a module
// saved for the first time can be required.
TEST(PlayCommand, WatchedPrefabsAndModulesReloadIntoTheOpenWindow) {
    Offscreen offscreen;
    fs::path dir = Scratch("watch-prefab");
    fs::path game = dir / "game";
    ProgramRun made = RunVorn("new '" + game.string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    fs::path main = game / "assets/Lua/Game/Main.lua";
    fs::path window = game / "resources/UI/MainWindow.prefab.json";
    // The label shows LABEL each frame, and the game waits for the test's
    // last save (IDLE_FRAMES 0) to quit.
    Replace(main, "local IDLE_FRAMES = 300", "local IDLE_FRAMES = 100000000\nlocal LABEL = \"\"");
    Replace(main, "Main.idleFrames == IDLE_FRAMES", "Main.idleFrames >= IDLE_FRAMES");
    Replace(main, "    Main.idleFrames = Main.idleFrames + 1\n",
            "    Main.idleFrames = Main.idleFrames + 1\n"
            "    if Main.label then Main.label.text = LABEL end\n");
    fs::path trace = dir / "trace.txt";
    std::string windowFile = "resources/UI/MainWindow.prefab.json";
    std::thread editor([&] {
        ASSERT_TRUE(TraceShows(trace, "window open", 120));
        Replace(window, "\"color\": [0.16, 0.2, 0.28]", "\"color\": [0.1, 0.7, 0.2]");
        Replace(main, "local LABEL = \"\"", "local LABEL = \"WWWWWWWW\"");
        ASSERT_TRUE(TraceShows(trace, "log [vorn] reloaded " + windowFile, 60));
        ASSERT_TRUE(TraceShows(trace, "log [vorn] reloaded Game.Main from", 60));
        // A setting file saved again reloads its record.
        Replace(game / "assets/VornSetting/VornSetting.json", "{", "{ ");
        ASSERT_TRUE(TraceShows(trace,
                               "log [vorn] reloaded setting VornSetting/VornSetting from "
                               "assets/VornSetting/VornSetting.json",
                               60));
        Replace(window, "\"name\": \"MainWindow\",", "\"name\": \"MainWindow\",,");
        ASSERT_TRUE(TraceShows(trace, "error [vorn] reload failed: " + windowFile, 60));
        // A module first saved while the game runs is there for require.
        std::ofstream(game / "assets/Lua/Game/Late.lua") << "return { word = 'late' }\n";
        Replace(main, "    if Main.idleFrames >= IDLE_FRAMES then\n",
                "    if Main.idleFrames >= 0 then\n"
                "        Main.Log('required ' .. require('Game.Late').word)\n");
    });
    ProgramRun run =
        RunVorn("play '" + game.string() + "' --watch --quiet --size 640x360 " + "--data-dir '" +
                (dir / "data").string() + "' --trace '" + trace.string() + "' --screenshot '" +
                (dir / "window.png").string() + "'");
    editor.join();
    std::string text = ReadText(trace);
    ASSERT_EQ(run.exitCode, 0) << run.output << text;
    EXPECT_NE(text.find("error [vorn] reload failed: " + windowFile + ": "), std::string::npos)
        << text;
    EXPECT_NE(text.find("[game] required late"), std::string::npos) << text;
    Engine::Bitmap picture = Engine::Bitmap::ReadPng((dir / "window.png").string());
    // The window's new colour in the upper half, the label's new text on it.
    Engine::Color background = picture.GetPixel(20, 20);
    EXPECT_NEAR(background.r, 0.1f, 0.02f);
    EXPECT_NEAR(background.g, 0.7f, 0.02f);
    EXPECT_GT(BrightPixelsInTheUpperHalf(picture), 100);
    // The error over the lower half.
    Engine::Color panel = picture.GetPixel(320, 300);
    EXPECT_GT(panel.r, 0.3f);
    EXPECT_LT(panel.g, 0.2f);
}
