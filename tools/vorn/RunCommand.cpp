#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "core/VornCore.h"
#include "engine/Application.h"
#include "engine/DeviceProfile.h"
#include "engine/Player.h"

namespace Vorn::Tools {

namespace {

struct RunOptions {
    int frames = 10;
    std::string deviceProfile;
};

int Run(const RunOptions& options) {
    if (!options.deviceProfile.empty()) Engine::DeviceProfile::LoadFile(options.deviceProfile);
    Engine::Player player;
    VornCore::Instance();
    int frames = player.Run(options.frames);
    player.Quit();
    std::cout << "vorn run: no game is installed yet; an empty player ran " << frames << " frames\n";
    return Success;
}

}  // namespace

void SetupRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Boot a game headless and play it");
    run->add_option("--frames", options->frames, "Frames to run before quitting (negative: until the game quits)");
    run->add_option("--device", options->deviceProfile, "JSON device profile to pretend to be")
        ->check(CLI::ExistingFile);
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace Vorn::Tools
