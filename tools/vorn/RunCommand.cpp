#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "GameLaunch.h"
#include "engine/Debug.h"

namespace Vorn::Tools {

namespace {

struct RunOptions {
    GameLaunchOptions launch;
    ScriptedInput input;
};

}  // namespace

void SetupRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    options->launch.command = "vorn run";
    options->launch.package = VORN_SAMPLE_PACKAGE;
    CLI::App* run =
        app.add_subcommand("run", "Boot a game headless and play it (default: the Town sample)");
    run->add_option("--package", options->launch.package, "App package (ZIP) to play")
        ->capture_default_str();
    run->add_option("--frames", options->launch.frames,
                    "Frames to play, then quit (default: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    run->add_flag("--virtual-clock", options->launch.virtualClock,
                  "Fixed 1/60 s frames as fast as possible (repeatable runs)");
    AddLaunchOptions(run, options->launch);
    options->input.AddOptions(run);
    run->callback([options, run, &exitCode] {
        try {
            options->input.Parse(run);
            exitCode = LaunchGame(options->launch, options->input.input);
        } catch (const std::exception& error) {
            std::cerr << "vorn run: " << Engine::Debug::Describe(error) << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
