#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "GameTestRunner.h"
#include "RunInput.h"

namespace Engine::Input {
class IInputSource;
}

namespace Vorn::Tools {

// What `vorn run` and `vorn play` share around a game's frames: the app
// package and the data folder, the game server (given, or a development
// server in this process), the run's log, the frame loop that polls the input
// sources after every frame, the screenshot and how the run ended.
struct GameLaunchOptions {
    std::string command;       // the name in messages, "vorn run"
    std::string game;          // an app package or a game folder, before --package
    std::string package;       // empty: the sample's, from the program's data folder
    std::string server;        // HOST:PORT; empty: an in-process development server
    std::string serverScript;  // the in-process server's Lua answers and faults
    // The game's own .thrift files for the in-process server (a game folder's
    // own by default).
    std::vector<std::string> serverIdl;
    std::string dataDir;  // empty: the per-user folder of the package's name
    std::string device;
    int frames = 0;            // 0: until the game quits (at most MAX_FRAMES unless untilClosed)
    bool untilClosed = false;  // a window: no frame limit, closing it ends the run
    bool virtualClock = false;
    std::string trace;
    bool quiet = false;
    bool verbose = false;
    std::string logLevel = "info";
    bool strict = false;  // every logged error or exception fails the run at its end
    std::string screenshot;
    int screenshotFrame = -1;  // -1: after the last frame
    // With the screenshot, the CPU rasteriser's picture of the same frame (a
    // window's renderer is compared with it).
    std::string referenceScreenshot;
    // The developer overlay (DevOverlay), hidden until its key is pressed.
    bool developerOverlay = false;
    // The game folder's saved script modules reload in the running game (GameWatcher).
    bool watch = false;
    // Opens the backend's audio device once the run's log is up, so that a
    // missing device's warning reaches the console and the trace.
    std::function<void()> openAudio;
    // Set by `vorn test` for the child run of one test file.
    GameTestRunner::Options test;
};

// Adds the options of a game's launch that `vorn run` and `vorn play` share
// (server and its script, data folder, device, trace, console, strict, screenshot).
void AddLaunchOptions(CLI::App* command, GameLaunchOptions& launch);

// The scripted input both commands take: clicks and gestures on objects by
// name (--click, --drag, --pinch, --twist) and typing into input fields
// (--type), played in the order given.
struct ScriptedInput {
    std::vector<std::string> clicks, drags, pinches, twists, typings;
    RunInput input;

    void AddOptions(CLI::App* command);
    // After parsing: the options into `input`; ArgumentException for a bad form.
    void Parse(CLI::App* command);
};

// HOST:PORT into its parts; ArgumentException for a bad form.
std::pair<std::string, int> ParseServer(const std::string& server);

// Boots the game in a new player and plays it; `input` (scripted clicks and
// gestures) and then each of `sources` are polled after every frame. Returns
// the exit code, with the reason of a failure on stderr.
int LaunchGame(const GameLaunchOptions& options, RunInput& input,
               const std::vector<Engine::Input::IInputSource*>& sources = {});

}  // namespace Vorn::Tools
