/*
 * Adds the `run` command, which gathers launch settings and scripted input and hands both to
 * LaunchGame. Setup binds the options to one shared RunOptions; the callback later parses the
 * scripted input and the server address before it launches anything. A malformed argument ends in
 * BadUsage and an exception from the launch in Failure; otherwise the exit code is what LaunchGame
 * returns.
 */
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "GameLaunch.h"
#include "base/Exceptions.h"
#include "engine/Debug.h"

namespace Vorn::Tools {

namespace {

struct RunOptions {
    GameLaunchOptions launch;
    ScriptedInput input;
};

}  // namespace

void SetupRunCommand(CLI::App& app, int& exitCode) {
    // CLI11 writes through pointers into this struct during parsing, after this function has
    // returned; the callback's copy of the shared_ptr keeps it alive.
    auto options = std::make_shared<RunOptions>();
    options->launch.command = "vorn run";
    CLI::App* run =
        app.add_subcommand("run", "Boot a game headless and play it (default: the Town sample)");
    run->add_option("GAME", options->launch.game,
                    "App package (ZIP) or game folder (with game.json) to play");
    run->add_option("--package", options->launch.package,
                    "App package (ZIP) to play (default: the Town sample, share/vorn/town.zip "
                    "beside the program)");
    run->add_option("--frames", options->launch.frames,
                    "Frames to play, then quit (default: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    run->add_flag("--virtual-clock", options->launch.virtualClock,
                  "Fixed 1/60 s frames as fast as possible (repeatable runs)");
    AddLaunchOptions(run, options->launch);
    options->input.AddOptions(run);
    // The child run of one case of `vorn test`; not for people.
    GameTestRunner::Options& test = options->launch.test;
    // An empty group name hides an option from the help text, though it's still accepted on the
    // command line.
    run->add_option("--test-script", test.script)->group("");
    run->add_option("--test-name", test.chunkName)->group("");
    run->add_option("--test-results", test.results)->group("");
    run->add_option("--test-pictures", test.pictures)->group("");
    run->add_flag("--test-update-pictures", test.updatePictures)->group("");
    run->add_option("--test-case", test.caseNumber)->group("");
    run->callback([options, run, &exitCode] {
        // The forms of the command line are checked before anything runs: a bad one is bad usage.
        try {
            options->input.Parse(run);
            // An empty server is left unparsed. The parsed result is dropped, since only the
            // exception for a bad form matters here.
            if (!options->launch.server.empty())
                ParseServer(options->launch.server);
        } catch (const ArgumentException& error) {
            std::cerr << "vorn run: " << error.what() << " (see vorn run --help)\n";
            exitCode = BadUsage;
            return;
        }
        try {
            exitCode = LaunchGame(options->launch, options->input.input);
        } catch (const std::exception& error) {
            std::cerr << "vorn run: " << Engine::Debug::Describe(error) << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
