/*
 * Gives platform values their names and answers the questions that depend on the running player.
 * Without a current player, isPlaying() is false and Quit() does nothing.
 */
#include "engine/Application.h"

#include "engine/Player.h"

namespace Engine {

const char* ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::OSXEditor:
            return "OSXEditor";
        case RuntimePlatform::OSXPlayer:
            return "OSXPlayer";
        case RuntimePlatform::WindowsPlayer:
            return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor:
            return "WindowsEditor";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor:
            return "LinuxEditor";
        case RuntimePlatform::WebGLPlayer:
            return "WebGLPlayer";
    }
    // Reached for a value that matches no enumerator, such as a cast integer. A default label in
    // the switch would instead silence the compiler's warning about an enumerator left out.
    return "LinuxPlayer";
}

bool Application::isMobilePlatform() {
    return _platform == RuntimePlatform::Android || _platform == RuntimePlatform::IPhonePlayer;
}

bool Application::isPlaying() {
    return Player::Current() != nullptr;
}

void Application::Quit() {
    if (Player* player = Player::Current())
        player->RequestQuit();
}

}  // namespace Engine
