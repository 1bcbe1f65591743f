#include <iostream>
#include <memory>
#include <string>

#include <filesystem>

#include "Command.h"
#include "binding/LuaException.h"
#include "core/VornCore.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/DeviceProfile.h"
#include "engine/Player.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Tools {

namespace {

struct RunOptions {
    int frames = 10;
    std::string deviceProfile;
    std::string package;
    std::string dataFolder;
};

// Opens the package's two file spaces and starts its scripts. A script error
// at start is printed with its traceback.
bool StartPackage(const RunOptions& options) {
    namespace fs = std::filesystem;
    std::string data = options.dataFolder.empty()
                           ? (fs::temp_directory_path() / "vorn-run-data").string()
                           : options.dataFolder;
    fs::create_directories(data);
    Engine::Application::SetDataPath(fs::absolute(options.package).string());
    Engine::Application::SetPersistentDataPath(fs::absolute(data).string());
    try {
        Core::FileSystem::InnerPackage::Init();
        Core::FileSystem::OuterPackage::Init();
        auto& host = Framework::Lua::LuaScriptMgr::Instance();
        host.Init();
        host.Start();
        return true;
    } catch (const Script::Binding::LuaException& error) {
        std::cerr << "vorn run: script error at start: " << error.what() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "vorn run: " << Engine::Debug::Describe(error) << "\n";
    }
    return false;
}

int Run(const RunOptions& options) {
    if (!options.deviceProfile.empty())
        Engine::DeviceProfile::LoadFile(options.deviceProfile);
    Engine::Player player;
    VornCore::Instance();
    if (!options.package.empty()) {
        auto& host = Framework::Lua::LuaScriptMgr::Instance();
        if (!StartPackage(options)) {
            host.Dispose();
            return Failure;
        }
        int frames = player.Run(options.frames);
        player.Quit();
        // The game is over: closing the state lets its modules free what they hold.
        host.Dispose();
        std::cout << "vorn run: " << options.package << " ran " << frames << " frames\n";
        return Success;
    }
    int frames = player.Run(options.frames);
    player.Quit();
    std::cout << "vorn run: no game is installed yet; an empty player ran " << frames
              << " frames\n";
    return Success;
}

}  // namespace

void SetupRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Boot a game headless and play it");
    run->add_option("--frames", options->frames,
                    "Frames to run before quitting (negative: until the game quits)");
    run->add_option("--device", options->deviceProfile, "JSON device profile to pretend to be")
        ->check(CLI::ExistingFile);
    run->add_option("--package", options->package,
                    "App package (ZIP) whose settings and scripts to run")
        ->check(CLI::ExistingFile);
    run->add_option("--data", options->dataFolder,
                    "Persistent data folder (default: a temporary one)");
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace Vorn::Tools
