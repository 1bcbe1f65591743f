#include "boot/Game.h"

#include "asset/AssetManager.h"
#include "core/VornFramework.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/QualitySettings.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/input/GestureManager.h"
#include "engine/input/TapGestureRecognizer.h"
#include "engine/render/Light.h"
#include "engine/ui/EventSystem.h"
#include "filesystem/FileSystemLauncher.h"
#include "protocol/GameMessageMapping.h"
#include "script/LuaScriptMgr.h"
#include "ui/ScriptExports.h"
#include "world/ScriptExports.h"

namespace Town {

namespace {

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// Calls a global script function when the scripts define it.
template <class... Args>
void CallScript(const std::string& name, Args&&... args) {
    auto function = Vorn::Framework::Lua::LuaScriptMgr::Instance().GetLuaFunction(name);
    if (function)
        function.Call(std::forward<Args>(args)...);
}

}  // namespace

void Game::OnEnable() {
    if (_booted)
        return;
    _booted = true;
    StartCoroutine(Boot());
}

void Game::OnDestroy() {
    if (_tap)
        Engine::Input::GestureManager::Instance().RemoveGesture(_tap);
    _tap.reset();
}

bool Game::ShadowsOff(const Engine::SystemInfo::Values& device) {
    return device.graphicsDeviceType == Engine::GraphicsDeviceType::OpenGLES2 ||
           device.graphicsShaderLevel < 45 || !device.supportsInstancing ||
           !device.supportsShadows || device.processorCount < 4 || device.systemMemorySize < 2700;
}

std::string Game::DeviceLine(const Engine::SystemInfo::Values& device) {
    return std::string(">>>>>>>") + Engine::ToString(device.graphicsDeviceType) + ">>" +
           std::to_string(device.processorCount) + ">>" +
           std::to_string(device.processorFrequency) + ">>" +
           std::to_string(device.systemMemorySize) + ">>" +
           std::to_string(device.graphicsShaderLevel) + ">>" +
           TrueFalse(device.supportsInstancing) + ">>" + TrueFalse(device.supportsShadows);
}

Engine::Coroutine Game::Boot() {
    Engine::Application::SetTargetFrameRate(60);
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);

    auto tap = std::make_shared<Engine::Input::TapGestureRecognizer>();
    tap->SetMaximumNumberOfTouchesToTrack(10);
    tap->SetStateUpdated({this, &Game::TapGesture_StateUpdated});
    auto& gestures = Engine::Input::GestureManager::Instance();
    gestures.AddGesture(tap);
    _tap = tap;
    gestures.SetCaptureGestureHandler(&Game::CaptureGestureHandler);
    // A finger that lands on the UI is the UI's (its objects are on the UI
    // layer); one on the world passes to the gestures.
    gestures.AddRaycaster([](Engine::Vector2 point) -> std::shared_ptr<Engine::SceneObject> {
        auto events = Engine::UI::EventSystem::current();
        return events ? events->Raycast(point) : nullptr;
    });

    const auto& device = Engine::SystemInfo::Get();
    Engine::Debug::Log(DeviceLine(device));
    if (ShadowsOff(device))
        Engine::QualitySettings::SetShadows(Engine::ShadowQuality::Disable);

    // The native-record path knows the game's records only once they are
    // installed; the network layer below the protocol cannot do it itself.
    GameNetwork::Message::InstallThriftMapping();
    // The chain's one step is fixed here, at the top of the layers: the core
    // that runs it cannot name the file system above it.
    if (!Vorn::VornFramework::Chain().IsStarted()) {
        Vorn::VornFramework::InstallLaunchers(
            {std::make_shared<Vorn::Core::FileSystem::FileSystemLauncher>()});
    }
    auto finished = Vorn::VornFramework::Start();
    // A failed step ends the boot: its exception is in the log already, and
    // nothing after the chain may run on a file system that is not up.
    while (finished->keepWaiting()) {
        if (Vorn::VornFramework::Chain().Failure())
            co_return;
        co_await Engine::NextFrame{};
    }
    SignIn();
}

void Game::SignIn() {
    InitVorn("");
}

void Game::InstallScriptExports() {
    // The town view sits above the script host, so it is handed in from here, once.
    static const bool worldExports = [] {
        Vorn::Framework::Lua::LuaScriptMgr::AddExports(&Vorn::OpenWorldScriptExports);
        return true;
    }();
    (void)worldExports;
    // The UI likewise; its events go to the script bridge from here on.
    Vorn::Framework::UI::InstallUIScriptExports();
}

void Game::InitVorn(const std::string& sdkUserId) {
    Vorn::Framework::Asset::AssetManager::Init();
    InstallScriptExports();
    auto& host = Vorn::Framework::Lua::LuaScriptMgr::Instance();
    host.Init();
    host.Start();
    if (Engine::QualitySettings::shadows() == Engine::ShadowQuality::Disable) {
        auto sun = Engine::SceneObject::Find("Sun");
        auto light = sun ? sun->GetComponent<Engine::Light>() : nullptr;
        if (light)
            light->SetShadows(Engine::LightShadows::None);
    }
    CallScript("LuaGameAppSDKSignIn", sdkUserId);
}

std::optional<bool> Game::CaptureGestureHandler(const std::shared_ptr<Engine::SceneObject>& obj) {
    if (obj->CompareTag("PassThrough"))
        return false;
    if (obj->CompareTag("NoPass"))
        return true;
    return std::nullopt;
}

void Game::TapGesture_StateUpdated(
    const std::shared_ptr<Engine::Input::GestureRecognizer>& gesture) {
    if (gesture->State() == Engine::Input::GestureRecognizerState::Ended)
        CallScript("LuaGameAppTap");
}

}  // namespace Town
