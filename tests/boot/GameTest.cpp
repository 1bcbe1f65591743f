/*
 * Checks the game's start-up. Two table tests call its static rules directly, one on device
 * descriptions and one on object tags; two more run the whole boot under a stepped player, once
 * with a freshly built package and once with none. The scripts in the package record their calls
 * in a Lua table, which the test reads back to see what ran and in which order. The boot works on
 * process-wide state, such as the start-up chain and the data paths, so both boot tests reset the
 * chain before and after themselves.
 */
#include "boot/Game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptHarness.h"
#include "asset/AssetManager.h"
#include "binding/LuaState.h"
#include "boot/AppRoot.h"
#include "core/VornFramework.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/LayerMask.h"
#include "engine/Player.h"
#include "engine/QualitySettings.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/input/GestureManager.h"
#include "engine/render/Light.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "filesystem/AppPackageBuilder.h"
#include "network/thrift/ThriftMapping.h"
#include "protocol/GameMessages.h"
#include "script/LuaScriptMgr.h"

namespace fs = std::filesystem;
using Engine::SystemInfo;

TEST(GameBoot, ShadowPolicyFollowsTheDevice) {
    // This device keeps its shadows; a row changes one or two values of a copy, so a different
    // answer comes from that change alone.
    SystemInfo::Values capable;
    capable.graphicsDeviceType = Engine::GraphicsDeviceType::OpenGLES3;
    capable.graphicsShaderLevel = 50;
    capable.supportsInstancing = true;
    capable.supportsShadows = true;
    capable.processorCount = 8;
    capable.systemMemorySize = 6000;
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, so a row can carry its
        // own edit.
        void (*change)(SystemInfo::Values&);
        // True where shadows must be off. The rows pin both sides of the limits: shader level 44
        // is off and 45 is not; 2699 MB is off and 2700 MB with 4 processors is not.
        bool off;
    } cases[] = {
        {"capable phone keeps shadows", [](SystemInfo::Values&) {}, false},
        {"3 processors and 4096 MB",
         [](SystemInfo::Values& v) { v.processorCount = 3, v.systemMemorySize = 4096; }, true},
        {"OpenGL ES 2",
         [](SystemInfo::Values& v) {
             v.graphicsDeviceType = Engine::GraphicsDeviceType::OpenGLES2;
         },
         true},
        {"shader level 44", [](SystemInfo::Values& v) { v.graphicsShaderLevel = 44; }, true},
        {"shader level 45", [](SystemInfo::Values& v) { v.graphicsShaderLevel = 45; }, false},
        {"no instancing", [](SystemInfo::Values& v) { v.supportsInstancing = false; }, true},
        {"no shadows", [](SystemInfo::Values& v) { v.supportsShadows = false; }, true},
        {"2699 MB", [](SystemInfo::Values& v) { v.systemMemorySize = 2699; }, true},
        {"2700 MB, 4 processors",
         [](SystemInfo::Values& v) { v.systemMemorySize = 2700, v.processorCount = 4; }, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so one row's change can't reach the next.
        SystemInfo::Values device = capable;
        c.change(device);
        EXPECT_EQ(Town::Game::ShadowsOff(device), c.off) << c.name;
    }
    // The rows above don't need a frequency, but the line prints it between the processor count
    // and the memory size.
    capable.processorFrequency = 2000;
    EXPECT_EQ(Town::Game::DeviceLine(capable), ">>>>>>>OpenGLES3>>8>>2000>>6000>>50>>True>>True");
}

TEST(GameBoot, CaptureRuleByTag) {
    Engine::Player player;
    struct Case {
        const char* tag;
        // True keeps the gesture with the object, false lets it through, and nullopt means that
        // the tag decides nothing.
        std::optional<bool> answer;
    } cases[] = {{"NoPass", true}, {"PassThrough", false}, {"Untagged", std::nullopt}};
    for (const auto& c : cases) {
        auto object = Engine::SceneObject::Create(c.tag);
        object->SetTag(c.tag);
        EXPECT_EQ(Town::Game::CaptureGestureHandler(object), c.answer) << c.tag;
    }
}

// The whole boot of a small package: chain, assets, scripts, sign-in, a tap.
TEST(GameBoot, BootsThePackageSignsInAndForwardsTaps) {
    // The start-up chain runs once per process: this boot gets a chain of its own.
    Vorn::VornFramework::Reset();
    // Emptied first, so files left by an earlier run can't end up in the package or be read as
    // saved data.
    fs::path dir = fs::path(testing::TempDir()) / "vorn-boot";
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework");
    fs::create_directories(dir / "src" / "resources");
    // Each entry point appends to the global `calls`, so the order of the calls can be read as one
    // string. The brackets make an empty user visible, as signin[].
    std::ofstream(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework" / "RequireList.lua") << R"(
        calls = {}
        function LuaGameAppStart() calls[#calls + 1] = 'start' end
        function LuaGameAppSDKSignIn(user) calls[#calls + 1] = 'signin[' .. user .. ']' end
        function LuaGameAppTap() calls[#calls + 1] = 'tap' end
    )";
    std::ofstream(dir / "src" / "resources" / "VornAssetManagerSetting.json")
        << R"({"usebundleLoader": false})";
    // The streams above are temporaries that close at the end of their statements, so both files
    // are complete on disk before they are packed.
    Vorn::Core::FileSystem::AppPackageBuilder::Build((dir / "src").string(),
                                                     (dir / "app.zip").string());
    fs::create_directories(dir / "data");
    Engine::Application::SetDataPath((dir / "app.zip").string());
    Engine::Application::SetPersistentDataPath((dir / "data").string());

    // These are the values of the "3 processors and 4096 MB" row above, so this boot must turn
    // shadows off. They are set before the Game component exists.
    SystemInfo::Values weak = SystemInfo::Get();
    weak.processorCount = 3;
    weak.systemMemorySize = 4096;
    SystemInfo::Set(weak);
    // Installed ahead of the boot, so the lines logged during it are caught.
    auto log = Engine::CaptureLogSink::Install();
    {
        Engine::Player player;
        auto sun = Engine::SceneObject::Create("Sun")->AddComponent<Engine::Light>();
        auto root = Engine::SceneObject::Create("Root");
        root->AddComponent<AppRoot>();
        root->AddComponent<Town::Game>();
        auto& host = Vorn::Framework::Lua::LuaScriptMgr::Instance();
        auto calls = [&] {
            // There may be no Lua state yet in the early frames; that reads as an empty string, as
            // does a state in which `calls` isn't set.
            auto* lua = host.lua();
            return lua ? Vorn::Script::Binding::Testing::Eval(
                             *lua, "return table.concat(calls or {}, ',')")
                       : std::string();
        };
        // The boot takes several frames. The loop ends at the sign-in, or after 30 steps, half a
        // second of player time, and then the comparison below shows how far the boot got.
        for (int i = 0; i < 30 && calls().find("signin") == std::string::npos; ++i)
            player.Step(1.0f / 60);
        EXPECT_EQ(calls(), "start,signin[]");
        // The native-record path knows the game's records from the boot on.
        EXPECT_NO_THROW(Vorn::Framework::Network::Thrift::ThriftMapping::GetMsgID(
            GameNetwork::Message::SCEnterGameMsg()));
        EXPECT_EQ(Engine::Application::targetFrameRate(), 60);
        EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::SleepTimeout::NeverSleep);
        EXPECT_EQ(Engine::QualitySettings::shadows(), Engine::ShadowQuality::Disable);
        EXPECT_EQ(sun->shadows(), Engine::LightShadows::None);
        auto lines = log->Lines();
        // rfind from position 0 can match only at the start, so this looks for a line that begins
        // with the device line's prefix.
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind(">>>>>>>", 0) == 0; }),
                  lines.end());

        auto keeper = Engine::SceneObject::Create("keeper");
        keeper->SetTag("NoPass");
        auto& gestures = Engine::Input::GestureManager::Instance();
        gestures.TapOn(keeper);  // kept by the object: no tap
        auto passer = Engine::SceneObject::Create("passer");
        passer->SetTag("PassThrough");
        gestures.TapOn(passer);
        // Two taps were made, but only the one on the PassThrough object reached the scripts.
        EXPECT_EQ(calls(), "start,signin[],tap");

        // A finger landing on the UI (its objects on the UI layer) stays with it;
        // one landing beside it goes to the gestures.
        auto ui = Engine::SceneObject::Create<Engine::UI::RectTransform>("Canvas");
        ui->AddComponent<Engine::UI::Canvas>();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::UI::EventSystem>();
        auto button = Engine::SceneObject::Create<Engine::UI::RectTransform>("button");
        button->transform()->SetParent(ui->transform(), false);
        std::static_pointer_cast<Engine::UI::RectTransform>(button->transform())
            ->SetSizeDelta({100, 100});
        button->AddComponent<Engine::UI::Image>();
        button->SetLayer(Engine::LayerMask::NameToLayer("UI"));
        Engine::Vector2 centre{static_cast<float>(Engine::Screen::width()) / 2,
                               static_cast<float>(Engine::Screen::height()) / 2};
        // The button is 100 wide, so a touch 200 to the right of the centre is well past its half
        // width of 50. Each finger is lifted before the next landing, which makes the second one a
        // new touch with its own answer.
        gestures.TouchDown(7, centre);
        EXPECT_TRUE(gestures.LastTouchCaptured()) << "on the button";
        gestures.TouchUp(7, centre);
        gestures.TouchDown(7, centre + Engine::Vector2{200, 0});
        EXPECT_FALSE(gestures.LastTouchCaptured()) << "beside the button";
        gestures.TouchUp(7, centre + Engine::Vector2{200, 0});
        // These singletons outlive the player, so they are cleared by hand, or their state would
        // carry over into later tests.
        host.Dispose();
        Vorn::Framework::Asset::AssetManager::Reset();
        gestures.Clear();
    }
    SystemInfo::Reset();
    Engine::QualitySettings::SetShadows(Engine::ShadowQuality::All);
    Engine::Application::SetTargetFrameRate(-1);
    Vorn::VornFramework::Reset();
}

// Without an app package the file-system step fails: the boot ends there, with
// the step's error logged, and neither the scripts nor the sign-in run.
TEST(GameBoot, AFailedStartUpStepEndsTheBoot) {
    Vorn::VornFramework::Reset();
    fs::path dir = fs::path(testing::TempDir()) / "vorn-boot-no-package";
    fs::remove_all(dir);
    // Only the data directory is made. The parent was just emptied, so missing.zip can't exist.
    fs::create_directories(dir / "data");
    Engine::Application::SetDataPath((dir / "missing.zip").string());
    Engine::Application::SetPersistentDataPath((dir / "data").string());
    auto log = Engine::CaptureLogSink::Install();
    {
        Engine::Player player;
        auto root = Engine::SceneObject::Create("Root");
        root->AddComponent<AppRoot>();
        root->AddComponent<Town::Game>();
        // No early exit here: the full 30 frames must pass to show that nothing starts late.
        for (int i = 0; i < 30; ++i)
            player.Step(1.0f / 60);
        EXPECT_TRUE(Vorn::VornFramework::Chain().Failure());
        EXPECT_FALSE(Vorn::Framework::Lua::LuaScriptMgr::Instance().lua())
            << "the scripts never started";
        auto failures = log->Lines(Engine::LogType::Exception);
        // An assertion, because the next line reads the first entry. Exactly one entry also shows
        // that the failure isn't logged again on later frames.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("missing.zip"), std::string::npos) << failures[0];
    }
    Engine::Application::SetTargetFrameRate(-1);
    Vorn::VornFramework::Reset();
}
