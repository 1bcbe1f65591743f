/*
 * Plays a game in a desktop window, with optional scripted clicks, gestures, text and key presses.
 * The command's callback first checks the options, so that mistakes end as BadUsage before any
 * window opens, and then calls Play. Play fixes the screen size, opens the window, installs the
 * renderer and hands LaunchGame two input sources: one that pushes scripted events into the
 * window's queue and one that reads that queue. The renderer and audio device are set globally, so
 * Play takes them down again on every way out.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <SDL2/SDL.h>

#include "Command.h"
#include "GameLaunch.h"
#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/DeviceProfile.h"
#include "engine/Screen.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/render/IRenderer.h"
#include "windowed/EventPusher.h"
#include "windowed/GpuRenderer.h"
#include "windowed/SdlAudioDevice.h"
#include "windowed/Window.h"
#include "windowed/WindowInput.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;

// A key pressed at a frame: KEY@FRAME.
struct KeyPress {
    std::string name;
    int frame = 0;
    int key = 0;  // its SDL key code
};

struct PlayOptions {
    GameLaunchOptions launch;
    ScriptedInput input;
    // The raw --key arguments; the callback parses them into `presses`.
    std::vector<std::string> keys;
    std::vector<KeyPress> presses;
    std::string game;  // an app package or a game folder; empty: the sample
    std::string size;  // WxH
    bool watch = false;
};

// WIDTHxHEIGHT in pixels; ArgumentException for a bad form.
std::pair<int, int> ParseSize(const std::string& size) {
    auto x = size.find('x');
    int width = 0, height = 0;
    try {
        std::size_t usedWidth = 0, usedHeight = 0;
        if (x != std::string::npos) {
            width = std::stoi(size.substr(0, x), &usedWidth);
            height = std::stoi(size.substr(x + 1), &usedHeight);
        }
        // stoi stops at the first character it cannot use, so the counts catch leftovers:
        // "1280x720p" uses 3 characters of the 4 after the 'x'. Without an 'x', usedWidth stays 0
        // and differs from npos, so that form is refused here too.
        if (usedWidth != x || usedHeight != size.size() - x - 1)
            width = 0;
    } catch (const std::exception&) {
        // stoi throws when there are no digits or the number is too large; a zero width sends
        // these to the same error as the other bad forms.
        width = 0;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw ArgumentException("--size needs WIDTHxHEIGHT in pixels, not '" + size + "'.");
    return {width, height};
}

// --key KEY@FRAME with an SDL key name (F3, Escape, Return, A...).
KeyPress ParseKeyPress(const std::string& spec) {
    // The last '@' separates the parts, so the key '@' itself can be given: "@@5" is '@' after
    // frame 5.
    auto at = spec.rfind('@');
    KeyPress typing{spec.substr(0, at == std::string::npos ? spec.size() : at), 0};
    if (at == std::string::npos || typing.name.empty())
        throw ArgumentException("--key needs KEY@FRAME, not '" + spec + "'.");
    try {
        std::size_t used = 0;
        typing.frame = std::stoi(spec.substr(at + 1), &used);
        // Refuses trailing characters: in "F3@12a" stoi uses 2 of the 3 characters after the '@'.
        if (used != spec.size() - at - 1)
            typing.frame = -1;
    } catch (const std::exception&) {
        typing.frame = -1;
    }
    // Frame 0 is refused as well; the first usable frame is 1.
    if (typing.frame <= 0)
        throw ArgumentException("--key: '" + spec + "' has no frame number after '@'.");
    typing.key = static_cast<int>(SDL_GetKeyFromName(typing.name.c_str()));
    if (typing.key == SDLK_UNKNOWN)
        throw ArgumentException("--key: no key is named '" + typing.name + "'.");
    return typing;
}

// Scripted clicks, gestures and typing, pushed into the window's event queue
// so they take the way of the mouse, the fingers and the keyboard. A gesture
// of one finger is the mouse; one of more fingers comes from the touch screen.
class PushedInput : public RunInput::Delivery, public Engine::Input::IInputSource {
public:
    PushedInput(const Engine::Windowed::Window& window, std::vector<KeyPress> presses)
        : _pusher(window), _presses(std::move(presses)) {}

    void Click(Engine::Vector2 point) override { _pusher.Click(point); }
    void Type(const std::string& text) override { _pusher.Type(text); }

    void Touches(const std::vector<Engine::Input::TouchScript::Event>& events) override {
        using Kind = Engine::Input::TouchScript::Kind;
        // Mouse or touch is chosen only while no finger is down and then holds until the last one
        // is up, so a gesture does not change device halfway. It is the mouse when every event in
        // the batch is from finger 0.
        if (_down == 0) {
            _mouse = std::all_of(events.begin(), events.end(),
                                 [](const auto& event) { return event.fingerId == 0; });
        }
        for (const auto& event : events) {
            if (_mouse) {
                if (event.kind == Kind::Down)
                    _pusher.MouseDown(event.position);
                if (event.kind == Kind::Move)
                    _pusher.MouseMove(event.position);
                if (event.kind == Kind::Up)
                    _pusher.MouseUp(event.position);
            } else {
                if (event.kind == Kind::Down)
                    _pusher.FingerDown(event.fingerId, event.position);
                if (event.kind == Kind::Move)
                    _pusher.FingerMove(event.fingerId, event.position);
                if (event.kind == Kind::Up)
                    _pusher.FingerUp(event.fingerId, event.position);
            }
            // The count depends on each Down being matched by one Up; only at zero can the next
            // gesture choose its device.
            if (event.kind == Kind::Down)
                ++_down;
            if (event.kind == Kind::Up)
                --_down;
        }
    }

    // Keys due after `frame` go down, and come up after the next frame, so
    // the game sees each pressed in one frame; the window's own input reads
    // them on its next poll.
    void Poll(int frame) override {
        // Releases come before new presses, so a key due again on the next frame goes up before it
        // goes down. F3@10 goes down in Poll(10) and up in Poll(11).
        for (int key : _held)
            _pusher.KeyUp(key);
        _held.clear();
        for (auto it = _presses.begin(); it != _presses.end();) {
            // Takes presses for earlier frames as well as this one, so none is lost if a frame
            // number is skipped.
            if (it->frame > frame) {
                ++it;
                continue;
            }
            Engine::Debug::Log("[vorn] key " + it->name + " after frame " + std::to_string(frame));
            _pusher.KeyDown(it->key);
            _held.push_back(it->key);
            // erase returns the next element, so this branch must not advance the iterator itself.
            it = _presses.erase(it);
        }
    }
    std::vector<std::string> Missed() const {
        // Poll removes each press it sends, so whatever is left was never due before the game
        // ended.
        std::vector<std::string> lines;
        for (const auto& press : _presses)
            lines.push_back("never pressed '" + press.name + "': the game ended first");
        return lines;
    }

private:
    Engine::Windowed::EventPusher _pusher;
    std::vector<KeyPress> _presses;
    std::vector<int> _held;  // pressed after the last frame
    int _down = 0;
    bool _mouse = true;
};

int Play(PlayOptions& options) {
    GameLaunchOptions& launch = options.launch;
    launch.game = options.game;
    launch.watch = options.watch;
    // The device first: its screen is the window's size unless --size says otherwise.
    if (!launch.device.empty())
        Engine::DeviceProfile::LoadFile(launch.device);
    // The profile has been applied, so LaunchGame is given no device path.
    launch.device.clear();
    if (!options.size.empty()) {
        // Resizing after the profile is loaded lets --size win over the device's screen.
        auto [width, height] = ParseSize(options.size);
        Engine::Screen::Resize(width, height);
    }
    // The window is named after the game (the sample's: Town).
    std::string title = "Vorn - Town";
    if (!options.game.empty()) {
        // "games/town/" has an empty last part even when normalised, so its parent path supplies
        // "town". Making the path absolute first gives "." the name of the current folder.
        fs::path shown = fs::absolute(options.game).lexically_normal();
        if (shown.filename().empty())
            shown = shown.parent_path();
        title = "Vorn - " + shown.filename().string();
    }
    // Reads the screen's size, so the profile and --size must be applied before this.
    Engine::Windowed::Window window(title, Engine::Screen::width(), Engine::Screen::height());
    Engine::Windowed::WindowInput input(window);
    PushedInput pushed(window, options.presses);
    // Points at a local, so the scripted input must not deliver anything once Play has returned.
    options.input.input.SetDelivery(&pushed);
    Engine::IRenderer::SetCurrent(std::make_shared<Engine::Windowed::GpuRenderer>(window));
    // No audio device leaves the headless one: the same timing, silent.
    launch.openAudio = [] {
        Engine::IAudioDevice::SetCurrent(Engine::Windowed::SdlAudioDevice::Open());
    };
    int code = Failure;
    try {
        // Pushed events first, so the window's input takes them in the same poll.
        code = LaunchGame(launch, options.input.input, {&pushed, &input});
        for (const auto& missed : pushed.Missed())
            std::cerr << "vorn play: " << missed << "\n";
        // A run that ended well still fails if a key was never pressed, so a script that did not
        // play out is noticed. Other exit codes are kept.
        if (code == Success && !pushed.Missed().empty())
            code = Failure;
    } catch (...) {
        // The renderer was built on `window`, a local, so the global reference is dropped before
        // the window is destroyed. The exception then goes on to the callback, which reports it.
        Engine::IAudioDevice::SetCurrent(nullptr);
        Engine::IRenderer::SetCurrent(nullptr);
        throw;
    }
    Engine::IAudioDevice::SetCurrent(nullptr);
    Engine::IRenderer::SetCurrent(nullptr);
    return code;
}

}  // namespace

void SetupPlayCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<PlayOptions>();
    options->launch.command = "vorn play";
    options->launch.untilClosed = true;
    options->launch.developerOverlay = true;
    CLI::App* play =
        app.add_subcommand("play", "Play a game in a window (default: the Town sample)");
    play->add_option("GAME", options->game,
                     "App package (ZIP) or game folder (with game.json) to play")
        ->check(CLI::ExistingPath);
    play->add_option("--size", options->size,
                     "Window size WIDTHxHEIGHT (default: the device's screen, or 1280x720)");
    play->add_option("--frames", options->launch.frames,
                     "Frames to play, then quit (default: until the window is closed)")
        ->check(CLI::NonNegativeNumber);
    play->add_flag(
        "--watch", options->watch,
        "Reload the game folder's script modules in the running game when they are saved");
    play->add_flag("--virtual-clock", options->launch.virtualClock,
                   "Fixed 1/60 s frames as fast as possible (repeatable runs)");
    play->add_option(
        "--key", options->keys,
        "Press and release the key KEY (an SDL key name: F3, Escape, Return...) after frame FRAME "
        "(KEY@FRAME); repeatable");
    AddLaunchOptions(play, options->launch);
    // get_option throws for an unknown name, so this has to follow AddLaunchOptions, which
    // registers --screenshot.
    play->add_option(
            "--reference", options->launch.referenceScreenshot,
            "With --screenshot: also write the CPU rasteriser's picture of the same frame to FILE")
        ->needs(play->get_option("--screenshot"));
    options->input.AddOptions(play);
    play->callback([options, play, &exitCode] {
        try {
            options->input.Parse(play);
            for (const auto& spec : options->keys)
                options->presses.push_back(ParseKeyPress(spec));
            // Called only for its exception; Play parses the text again for the numbers. The
            // server below is checked early in the same way.
            if (!options->size.empty())
                ParseSize(options->size);
            if (!options->launch.server.empty())
                ParseServer(options->launch.server);
            // CLI::ExistingPath lets both files and folders through, so the folder is tested here;
            // an empty path means the built-in sample, which has no folder to watch.
            if (options->watch && (options->game.empty() || !fs::is_directory(options->game)))
                throw ArgumentException(
                    "--watch needs a game folder to watch, not an app package.");
        } catch (const ArgumentException& error) {
            std::cerr << "vorn play: " << error.what() << " (see vorn play --help)\n";
            exitCode = BadUsage;
            return;
        }
        try {
            exitCode = Play(*options);
        } catch (const std::exception& error) {
            std::cerr << "vorn play: " << Engine::Debug::Describe(error) << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
