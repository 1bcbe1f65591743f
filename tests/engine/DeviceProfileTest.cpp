/*
 * Applies device profiles written as JSON and reads the result back through the static getters of
 * Application, Screen, QualitySettings and SystemInfo. One test takes a full profile and checks
 * values from each section; the other feeds broken profiles and checks that the exception says
 * what was wrong.
 */
#include "engine/DeviceProfile.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "engine/Application.h"
#include "engine/QualitySettings.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"

using namespace Engine;

TEST(DeviceProfile, SetsEverySection) {
    DeviceProfile::Apply(R"({
        "platform": "Android",
        "screen": {"width": 1920, "height": 1080, "safeArea": [80, 0, 1760, 1080]},
        "quality": {"shadows": "HardOnly"},
        "systemInfo": {"graphicsDeviceType": "OpenGLES3", "processorCount": 8, "systemMemorySize": 6000,
                       "graphicsShaderLevel": 50, "supportsInstancing": true}
    })");
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    EXPECT_TRUE(Application::isMobilePlatform());
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::safeArea(), (Rect{80, 0, 1760, 1080}));
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
    EXPECT_EQ(SystemInfo::graphicsDeviceType(), GraphicsDeviceType::OpenGLES3);
    EXPECT_EQ(SystemInfo::processorCount(), 8);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 6000);
    // The applied values sit in static state that outlives this test, so platform, system info and
    // shadows are set again for tests running later in the process. The checks above use EXPECT,
    // which lets a mismatch still reach these lines.
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    SystemInfo::Reset();
    QualitySettings::SetShadows(ShadowQuality::All);
}

TEST(DeviceProfile, RejectsBadProfilesNamingTheKey) {
    struct Case {
        const char* json;
        // Only a part of the exception text, so the wording around it may change. 2147483648 below
        // is one past the largest 32-bit int.
        const char* message;
    } cases[] = {
        {"{", "Device profile is not JSON"},
        {R"({"screen": {"width": "wide"}})", "'width' has the wrong kind of value"},
        {R"({"systemInfo": {"cores": 4}})", "unknown key 'systemInfo.cores'"},
        {R"({"screen": {"height": 1.08e44}})", "'height' is out of range"},
        {R"({"screen": {"width": -3000000000}})", "'width' is out of range"},
        {R"({"systemInfo": {"processorCount": 2147483648}})", "'processorCount' is out of range"},
        {R"({"platform": "Amiga"})", "unknown platform 'Amiga'"},
    };
    for (const auto& c : cases) {
        try {
            DeviceProfile::Apply(c.json);
            // Reached only if Apply accepts the profile; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << c.json;
        } catch (const Vorn::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << " -> " << e.what();
        }
    }
}
