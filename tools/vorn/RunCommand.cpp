#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "core/VornCore.h"
#include "engine/Application.h"
#include "engine/DeviceProfile.h"
#include "engine/Player.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/CanvasRasterizer.h"

namespace Vorn::Tools {

namespace {

struct RunOptions {
    int frames = 10;
    std::string deviceProfile;
    std::string screenshot;
    int screenshotFrame = -1;  // -1: after the last frame
};

// Draws the screen as it is now into a PNG file.
bool WriteScreenshot(const std::string& path) {
    try {
        Engine::UI::CanvasRasterizer::RenderScreen().WritePng(path);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "vorn run: " << error.what() << "\n";
        return false;
    }
}

int Run(const RunOptions& options) {
    if (!options.deviceProfile.empty()) Engine::DeviceProfile::LoadFile(options.deviceProfile);
    Engine::Player player;
    VornCore::Instance();
    int frames = 0;
    bool wrote = true;
    if (!options.screenshot.empty()) {
        // The picture is of the screen after the chosen frame; the run then goes on.
        int at = options.screenshotFrame >= 0 ? options.screenshotFrame : options.frames;
        if (options.frames >= 0 && at > options.frames) at = options.frames;
        frames = player.Run(at);
        wrote = WriteScreenshot(options.screenshot);
        if (wrote) std::cout << "vorn run: wrote " << options.screenshot << " after frame " << frames << "\n";
        if (!player.quitRequested()) frames += player.Run(options.frames < 0 ? -1 : options.frames - frames);
    } else {
        frames = player.Run(options.frames);
    }
    player.Quit();
    std::cout << "vorn run: no game is installed yet; an empty player ran " << frames << " frames\n";
    return wrote ? Success : Failure;
}

}  // namespace

void SetupRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Boot a game headless and play it");
    run->add_option("--frames", options->frames, "Frames to run before quitting (negative: until the game quits)");
    run->add_option("--device", options->deviceProfile, "JSON device profile to pretend to be")
        ->check(CLI::ExistingFile);
    run->add_option("--screenshot", options->screenshot, "Write a PNG picture of the screen to this file");
    run->add_option("--at-frame", options->screenshotFrame, "Frame after which the screenshot is taken (default: the last)")
        ->check(CLI::NonNegativeNumber)
        ->needs(run->get_option("--screenshot"));
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace Vorn::Tools
