#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/SystemInfo.h"

namespace Engine {
class SceneObject;
namespace Input {
class GestureRecognizer;
}
}  // namespace Engine

namespace Town {

// The start scene's boot: when first enabled it fixes the frame rate and screen
// sleep, installs the global tap recogniser and its capture rule, decides the
// shadow policy from the device, runs the start-up chain and, once the file
// system is up, starts the asset manager and the scripts and signs them in.
// Main thread only.
class Game : public Engine::Behaviour {
public:
    void SignIn();
    void InitVorn(const std::string& sdkUserId);
    // Hands the script host the exports of the layers above it (the town view
    // and the UI) and sends UI events to the script bridge; once per process.
    static void InstallScriptExports();

    // "PassThrough" objects let the touch through to the gestures, "NoPass"
    // objects keep it; other objects leave it to the gesture system.
    static std::optional<bool> CaptureGestureHandler(
        const std::shared_ptr<Engine::SceneObject>& obj);
    void TapGesture_StateUpdated(const std::shared_ptr<Engine::Input::GestureRecognizer>& gesture);

    // Whether a device like this one runs without shadows.
    static bool ShadowsOff(const Engine::SystemInfo::Values& device);
    // The ">>>>>>>" line that describes the device.
    static std::string DeviceLine(const Engine::SystemInfo::Values& device);

    std::string TypeName() const override { return "Town.Game"; }
    void OnEnable() override;
    // The tap recogniser calls back into this object: it leaves the
    // process-wide gesture manager with it.
    void OnDestroy() override;

private:
    Engine::Coroutine Boot();
    bool _booted = false;
    std::shared_ptr<Engine::Input::GestureRecognizer> _tap;
};

}  // namespace Town
