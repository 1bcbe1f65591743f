#include "GameLaunch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Command.h"
#include "ConsoleLog.h"
#include "DevOverlay.h"
#include "GameFolder.h"
#include "GameWatcher.h"
#include "ProgramData.h"
#include "RunInput.h"
#include "ScratchFolder.h"
#include "base/Exceptions.h"
#include "boot/AppRoot.h"
#include "boot/Game.h"
#include "devserver/DevServer.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/DeviceProfile.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/input/IInputSource.h"
#include "engine/render/IRenderer.h"
#include "engine/render/Light.h"
#include "network/NetworkManager.h"
#include "protocol/IdlProtocol.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;

// The screen as it is now, into a PNG file; false (with a line on stderr) when
// it cannot be written.
bool WriteScreenshot(const std::string& command, Engine::IRenderer& renderer,
                     const std::string& path) {
    try {
        renderer.ReadScreen().WritePng(path);
        return true;
    } catch (const std::exception& error) {
        std::cerr << command << ": " << Engine::Debug::Describe(error) << "\n";
        return false;
    }
}

// What the program ships: the sample's package, the development server's accounts.
constexpr const char* SAMPLE_PACKAGE = "town.zip";
constexpr const char* ACCOUNTS_FILE = "accounts.json";

// A game that neither quits nor fails in this many frames is reported stuck.
constexpr int MAX_FRAMES = 60 * 60 * 5;

// On the virtual clock: the frame length, how long a frame waits at most for
// the exchanges with the server to settle, and what the in-process server's
// clock reads at the first frame (2026-01-01 00:00 UTC) and seeds its ids with.
constexpr float VIRTUAL_FRAME_SECONDS = 1.0f / 60;
constexpr auto SETTLE_BOUND = std::chrono::seconds(2);
constexpr int64_t VIRTUAL_EPOCH_MILLISECONDS = 1767225600000;
constexpr uint64_t VIRTUAL_CLOCK_SEED = 1;

// The per-user data folder of a game named after its package.
std::string DefaultDataDir(const std::string& package) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = dataHome && *dataHome ? fs::path(dataHome)
                    : home && *home       ? fs::path(home) / ".local" / "share"
                                          : fs::temp_directory_path();
    return (base / "vorn" / fs::path(package).stem()).string();
}

// Writes every log record, one per line, to the trace file. The first record
// of a failure nothing caught (an uncaught script error, a failed boot) is kept
// as the run's failure and ends it; failures the framework catches on purpose
// and logs (a failing event handler, a load callback) do not. Every error and
// exception record is kept for --strict. Records may come from any thread.
class RunLog : public Engine::ILogSink {
public:
    explicit RunLog(const std::string& tracePath) {
        if (!tracePath.empty()) {
            _trace.open(tracePath, std::ios::trunc);
            if (!_trace)
                throw IOException("Cannot write the trace file '" + tracePath + "'.");
        }
    }
    void Write(const Engine::LogRecord& record) override {
        static const char* kinds[] = {"log", "warning", "error", "exception"};
        std::lock_guard lock(_mutex);
        const char* kind = kinds[static_cast<int>(record.type)];
        // Line by line, so a trace can be followed while the game runs.
        if (_trace)
            _trace << kind << ' ' << record.message << std::endl;
        if (record.type == Engine::LogType::Error || record.type == Engine::LogType::Exception) {
            _errors.push_back(std::string(kind) + " " + record.message);
        }
        if (record.uncaught && !_failure)
            _failure = record.message;
    }
    std::optional<std::string> Failure() const {
        std::lock_guard lock(_mutex);
        return _failure;
    }
    std::vector<std::string> Errors() const {
        std::lock_guard lock(_mutex);
        return _errors;
    }

private:
    mutable std::mutex _mutex;  // guards the three below
    std::ofstream _trace;
    std::optional<std::string> _failure;
    std::vector<std::string> _errors;
};

void WriteServerConfig(const std::string& dataDir, const std::string& host, int port) {
    std::ofstream config(fs::path(dataDir) / "server.json", std::ios::trunc);
    config << "{\"host\": \"" << host << "\", \"port\": " << port << "}\n";
    if (!config)
        throw IOException("Cannot write " + (fs::path(dataDir) / "server.json").string() + ".");
}

// Keeps the in-process server known to the network layer while it serves.
class LocalServerRegistration {
public:
    explicit LocalServerRegistration(DevServer& server) : _server(server) {
        Framework::Network::NetworkManager::AddLocalServer(&_server);
    }
    ~LocalServerRegistration() { Framework::Network::NetworkManager::RemoveLocalServer(&_server); }
    LocalServerRegistration(const LocalServerRegistration&) = delete;
    LocalServerRegistration& operator=(const LocalServerRegistration&) = delete;

private:
    DevServer& _server;
};

// The start scene: the frame counter and the boot on one object, and the sun.
void MakeStartScene() {
    Engine::SceneObject::Create("Sun")->AddComponent<Engine::Light>();
    auto root = Engine::SceneObject::Create("AppRoot");
    root->AddComponent<AppRoot>();
    root->AddComponent<Town::Game>();
}

}  // namespace

std::pair<std::string, int> ParseServer(const std::string& server) {
    auto colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw ArgumentException("--server needs HOST:PORT, not '" + server + "'.");
    int port = 0;
    try {
        port = std::stoi(server.substr(colon + 1));
    } catch (const std::exception&) {
        port = 0;
    }
    if (port <= 0 || port > 65535)
        throw ArgumentException("--server has no valid port: '" + server + "'.");
    return {server.substr(0, colon), port};
}

void ScriptedInput::AddOptions(CLI::App* command) {
    command->add_option(
        "--click", clicks,
        "Click the object NAME once it is shown (NAME@FRAME: not before that frame); repeatable");
    command->add_option("--drag", drags,
                        "Drag one finger from the centre of object NAME by DX,DY pixels "
                        "(NAME,DX,DY[@FRAME]); repeatable");
    command->add_option("--pinch", pinches,
                        "Pinch two fingers on object NAME to FACTOR times their distance "
                        "(NAME,FACTOR[@FRAME]); repeatable");
    command->add_option(
        "--twist", twists,
        "Turn two fingers on object NAME by DEGREES (NAME,DEGREES[@FRAME]); repeatable");
    command->add_option(
        "--type", typings,
        "Tap the input field NAME and type TEXT into it (NAME,TEXT[@FRAME]); repeatable");
}

void ScriptedInput::Parse(CLI::App* command) {
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : command->parse_order()) {
        std::size_t index = taken[option]++;
        if (option->get_name() == "--click")
            input.AddClick(clicks.at(index));
        if (option->get_name() == "--drag")
            input.AddDrag(drags.at(index));
        if (option->get_name() == "--pinch")
            input.AddPinch(pinches.at(index));
        if (option->get_name() == "--twist")
            input.AddTwist(twists.at(index));
        if (option->get_name() == "--type")
            input.AddType(typings.at(index));
    }
}

void AddLaunchOptions(CLI::App* command, GameLaunchOptions& launch) {
    command->add_option("--server", launch.server,
                        "Game server as HOST:PORT (default: a development server in this process)");
    // The folder as this user's environment resolves it, not a pattern.
    command->add_option("--data-dir", launch.dataDir,
                        "Persistent data folder (default: " + DefaultDataDir("NAME") +
                            ", NAME being the package's name: " + DefaultDataDir(SAMPLE_PACKAGE) +
                            " for the sample)");
    command->add_option("--device", launch.device, "JSON device profile to pretend to be")
        ->check(CLI::ExistingFile);
    command->add_option("--trace", launch.trace,
                        "Write every log record of the run to FILE, one per line");
    command
        ->add_option("--server-script", launch.serverScript,
                     "Lua file of answers and faults for the in-process development server "
                     "(docs/devserver.md)")
        ->check(CLI::ExistingFile)
        ->excludes(command->get_option("--server"));
    command
        ->add_option("--server-idl", launch.serverIdl,
                     "A game's own .thrift file that the in-process server speaks too "
                     "(docs/own-protocol.md; may repeat)")
        ->check(CLI::ExistingFile)
        ->excludes(command->get_option("--server"));
    command->add_flag("--quiet", launch.quiet, "No log on stderr");
    command->add_flag(
        "--verbose", launch.verbose,
        "Also the log's chatter: the device line, the application functions a game leaves out");
    command->add_option("--log-level", launch.logLevel, "Least level of the log shown on stderr")
        ->check(CLI::IsMember({"info", "warning", "error"}))
        ->capture_default_str();
    command->add_flag(
        "--strict", launch.strict,
        "Fail the run (exit 1, listing them) when any error or exception was logged, also those "
        "the framework catches and survives");
    command->add_option("--screenshot", launch.screenshot,
                        "Write a PNG picture of the screen to FILE");
    command
        ->add_option("--at-frame", launch.screenshotFrame,
                     "Frame after which the screenshot is taken (default: the last frame played)")
        ->check(CLI::PositiveNumber)
        ->needs(command->get_option("--screenshot"));
}

int LaunchGame(const GameLaunchOptions& launchOptions, RunInput& input,
               const std::vector<Engine::Input::IInputSource*>& sources) {
    GameLaunchOptions options = launchOptions;
    const std::string& command = options.command;
    // A game folder is packed first, into a package that lasts as long as the run.
    std::optional<ScratchFolder> packed;
    std::string watchFolder;
    if (!options.game.empty()) {
        options.package = options.game;
        if (fs::is_directory(options.game)) {
            GameFolder game = GameFolder::Open(options.game);
            packed.emplace("vorn-run");
            options.package = (packed->Path() / (game.Name() + ".zip")).string();
            game.Pack(options.package);
            if (options.serverScript.empty() && options.server.empty())
                options.serverScript = game.ServerScript();
            if (options.serverIdl.empty() && options.server.empty())
                options.serverIdl = game.ProtocolFiles();
            if (options.watch)
                watchFolder = options.game;
        }
    }
    bool sample = options.package.empty();
    if (sample)
        options.package = ProgramData::File(SAMPLE_PACKAGE).string();
    if (!fs::is_regular_file(options.package)) {
        std::cerr << command << ": no app package at '" << options.package << "'"
                  << (sample ? " (build the town_package target)" : "") << "\n";
        return Failure;
    }
    if (!options.device.empty())
        Engine::DeviceProfile::LoadFile(options.device);
    std::string dataDir =
        options.dataDir.empty() ? DefaultDataDir(options.package) : options.dataDir;
    fs::create_directories(dataDir);
    Engine::Application::SetDataPath(fs::absolute(options.package).string());
    Engine::Application::SetPersistentDataPath(fs::absolute(dataDir).string());

    // The virtual clock's time at the last frame, for the in-process server.
    std::atomic<int64_t> virtualMilliseconds{0};
    std::unique_ptr<DevServer> server;
    std::optional<LocalServerRegistration> localServer;
    if (options.server.empty()) {
        DevServerOptions serverOptions;
        serverOptions.Port = 0;
        serverOptions.AccountsFile = ProgramData::File(ACCOUNTS_FILE).string();
        serverOptions.Script = options.serverScript;
        if (!options.serverIdl.empty()) {
            serverOptions.Protocol = std::make_shared<const GameNetwork::Message::IdlProtocol>(
                GameNetwork::Message::IdlProtocol::WithGameFiles(options.serverIdl));
        }
        if (options.quiet)
            serverOptions.Log = [](const std::string&) {};
        if (options.virtualClock) {
            // The server's time, its builds and its script's timers follow the
            // frames, and its ids repeat: a run gives the same answers every time.
            serverOptions.Clock = [&virtualMilliseconds] {
                return VIRTUAL_EPOCH_MILLISECONDS + virtualMilliseconds.load();
            };
            serverOptions.ScriptClock = [&virtualMilliseconds] {
                return virtualMilliseconds.load();
            };
            serverOptions.NewPassport = SeededPassports(VIRTUAL_CLOCK_SEED);
        }
        server = std::make_unique<DevServer>(serverOptions);
        server->Start();
        localServer.emplace(*server);
        WriteServerConfig(dataDir, "127.0.0.1", server->Port());
    } else {
        auto [host, port] = ParseServer(options.server);
        WriteServerConfig(dataDir, host, port);
    }

    std::unique_ptr<GameTestRunner> tester;
    if (!options.test.script.empty())
        tester = std::make_unique<GameTestRunner>(options.test);

    auto log = std::make_shared<RunLog>(options.trace);
    Engine::Debug::AddSink(log);
    // The console shows the log as the options say; the run reports its end itself.
    Engine::Debug::RemoveDefaultSink();
    auto console =
        std::make_shared<ConsoleLog>(ConsoleLog::Level(options.logLevel), options.verbose);
    if (!options.quiet)
        Engine::Debug::AddSink(console);
    if (options.openAudio)
        options.openAudio();

    int frames = 0;
    bool shot = options.screenshot.empty();
    bool shotWritten = true;
    // The screenshot is taken after its frame, and the game plays on.
    auto takeScreenshot = [&](int frame) {
        if (shot)
            return;
        shot = true;
        shotWritten = WriteScreenshot(command, Engine::IRenderer::Current(), options.screenshot);
        // A renderer that draws in a window says what its frame cost it.
        if (int calls = Engine::IRenderer::Current().drawCalls(); calls > 0) {
            Engine::Debug::Log("[vorn] frame " + std::to_string(frame) + " drawn in " +
                               std::to_string(calls) + " draw calls");
        }
        if (shotWritten && !options.referenceScreenshot.empty()) {
            Engine::HeadlessRenderer rasterizer;
            shotWritten = WriteScreenshot(command, rasterizer, options.referenceScreenshot);
        }
        if (shotWritten && !options.quiet) {
            std::cout << command << ": wrote " << options.screenshot << " after frame " << frame
                      << "\n";
        }
    };
    {
        Engine::Player player;
        MakeStartScene();
        if (options.developerOverlay)
            DevOverlay::Create();
        if (!watchFolder.empty())
            GameWatcher::Create(watchFolder);
        int limit = options.frames > 0 ? options.frames : options.untilClosed ? -1 : MAX_FRAMES;
        int played = 0;
        auto goOn = [&] {
            ++played;
            input.Poll(played);
            if (tester && !log->Failure())
                tester->Frame(played);
            for (auto* source : sources)
                source->Poll(played);
            if (played == options.screenshotFrame)
                takeScreenshot(played);
            return !log->Failure();
        };
        if (options.virtualClock) {
            bool unsettledTold = false;
            while ((limit < 0 || frames < limit) && !player.quitRequested() && !log->Failure()) {
                // What the last frame sent (and the connects it began) is
                // answered before the next one, however loaded the machine.
                if (!Framework::Network::NetworkManager::WaitForExchanges(SETTLE_BOUND) &&
                    !unsettledTold) {
                    unsettledTold = true;
                    Engine::Debug::LogWarning(
                        "[vorn] the exchanges with the server did not settle within " +
                        std::to_string(SETTLE_BOUND.count()) + " s before frame " +
                        std::to_string(frames + 1) + "; this run may not repeat exactly");
                }
                player.Step(VIRTUAL_FRAME_SECONDS);
                ++frames;
                virtualMilliseconds = static_cast<int64_t>(frames) * 1000 / 60;
                goOn();
            }
            if (player.quitRequested())
                player.Quit();
        } else {
            frames = player.Run(limit, goOn);
        }
        // Without a frame given, or when the game ended before it: the last frame.
        takeScreenshot(frames);
        if (!player.hasQuit())
            player.Quit();
        bool quitByItself = player.quitRequested() && !log->Failure();
        if (tester) {
            std::string end = log->Failure()       ? "the game failed: " + *log->Failure()
                              : tester->Finished() ? ""
                              : quitByItself
                                  ? "the game quit before the case ended"
                                  : "the run ended after " + std::to_string(frames) + " frames";
            tester->WriteResults(end);
        }
        tester.reset();
        Framework::Lua::LuaScriptMgr::Instance().Dispose();
        if (!log->Failure() && options.frames == 0 && !quitByItself) {
            std::cerr << command << ": the game was still running after " << frames << " frames\n";
            Engine::Debug::RemoveSink(log);
            Engine::Debug::RemoveSink(console);
            return Failure;
        }
    }
    localServer.reset();
    if (server)
        server->Stop();
    Engine::Debug::RemoveSink(log);
    Engine::Debug::RemoveSink(console);
    if (log->Failure()) {
        std::cerr << command
                  << ": the game failed: " << ConsoleLog::WithoutTypeName(*log->Failure()) << "\n";
        return Failure;
    }
    if (!shotWritten)
        return Failure;
    if (options.strict) {
        auto errors = log->Errors();
        if (!errors.empty()) {
            std::cerr << command << ": --strict: " << errors.size() << " error"
                      << (errors.size() == 1 ? " was" : "s were") << " logged:\n";
            for (const auto& error : errors)
                std::cerr << "  " << error << "\n";
            return Failure;
        }
    }
    for (const auto& missed : input.Missed())
        std::cerr << command << ": " << missed << "\n";
    if (!input.Done())
        return Failure;
    if (!options.quiet)
        std::cout << command << ": " << fs::path(options.package).filename().string() << " played "
                  << frames << " frames\n";
    return Success;
}

}  // namespace Vorn::Tools
