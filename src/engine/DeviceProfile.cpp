/*
 * Reads a JSON description of a device and sets the engine's platform, screen, quality and system
 * values from it. LoadFile fetches the text and passes it to Apply, which parses it and takes the
 * sections in a fixed order: platform, screen, quality, systemInfo. Each section is optional, and
 * a key left out keeps the current setting. An unknown key raises FormatException, so a
 * misspelling does not pass for a missing key. Sections take effect one after another, so an
 * exception in a later one leaves the earlier ones applied.
 */
#include "engine/DeviceProfile.h"

#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <type_traits>

#include "base/Exceptions.h"
#include "engine/Application.h"
#include "engine/QualitySettings.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"

namespace Engine {

namespace {

using nlohmann::json;

// Looks the text up in names and returns the value paired with it. The match is exact, case
// included: "vulkan" does not find "Vulkan".
template <class Enum>
Enum ParseName(const json& value, const std::string& key,
               const std::map<std::string, Enum>& names) {
    // Tested first because get<std::string> on another kind of value would throw the JSON
    // library's exception and not a FormatException.
    if (!value.is_string())
        throw Vorn::FormatException("Device profile: '" + key + "' must be a string.");
    auto it = names.find(value.get<std::string>());
    if (it == names.end()) {
        throw Vorn::FormatException("Device profile: unknown " + key + " '" +
                                    value.get<std::string>() + "'.");
    }
    return it->second;
}

// A whole number that an int holds; a fraction is cut off as before. The range is
// checked on the double: converting one beyond it is undefined.
int ReadInt(const json& value, const std::string& key) {
    // true and false are not numbers to the JSON library, so they are refused here and not read as
    // 1 and 0.
    if (!value.is_number())
        throw Vorn::FormatException("Device profile: '" + key + "' has the wrong kind of value.");
    double number = value.get<double>();
    // The limits lie one beyond those of int and are themselves excluded, because the cast drops
    // the fraction: 2147483647.5 passes and becomes 2147483647, while 2147483648 is refused.
    if (!(number > double(std::numeric_limits<int>::min()) - 1 &&
          number < double(std::numeric_limits<int>::max()) + 1)) {
        throw Vorn::FormatException("Device profile: '" + key + "' is out of range.");
    }
    return static_cast<int>(number);
}

// Reads a key that the caller has already found with contains. An int goes through ReadInt for its
// range check; for other types the JSON library's type error is replaced by a FormatException that
// names the key.
template <class T>
T Read(const json& object, const std::string& key) {
    if constexpr (std::is_same_v<T, int>) {
        return ReadInt(object.at(key), key);
    } else {
        try {
            return object.at(key).get<T>();
        } catch (const json::exception&) {
            throw Vorn::FormatException("Device profile: '" + key +
                                        "' has the wrong kind of value.");
        }
    }
}

// Checks the names of a whole section, so callers run it before they apply anything from that
// section.
void RejectUnknown(const json& object, const std::string& section,
                   std::initializer_list<const char*> known) {
    // contains is false for a value that is not an object, so without this test a section such as
    // "screen": 5 would be ignored silently.
    if (!object.is_object())
        throw Vorn::FormatException("Device profile: '" + section + "' must be an object.");
    // The error names section and key together: "widht" inside screen is reported as
    // 'screen.widht'.
    for (const auto& [key, value] : object.items()) {
        bool found = false;
        for (const char* k : known)
            found = found || key == k;
        if (!found)
            throw Vorn::FormatException("Device profile: unknown key '" + section + "." + key +
                                        "'.");
    }
}

void ApplyScreen(const json& screen) {
    RejectUnknown(screen, "screen", {"width", "height", "dpi", "safeArea", "orientation"});
    // The two sides are set together, so a missing one is filled in from the current screen: a
    // width of 1080 alone on a 720 by 1280 screen gives 1080 by 1280.
    int width = screen.contains("width") ? Read<int>(screen, "width") : Screen::width();
    int height = screen.contains("height") ? Read<int>(screen, "height") : Screen::height();
    Screen::SetResolution(width, height);
    if (screen.contains("dpi"))
        Screen::SetDpi(Read<float>(screen, "dpi"));
    // The test must come before operator[], because on a const JSON object looking up a missing
    // key that way is undefined and does not throw.
    if (screen.contains("orientation")) {
        Screen::SetOrientation(ParseName<ScreenOrientation>(
            screen["orientation"], "orientation",
            {{"Portrait", ScreenOrientation::Portrait},
             {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
             {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
             {"LandscapeRight", ScreenOrientation::LandscapeRight},
             {"AutoRotation", ScreenOrientation::AutoRotation}}));
    }
    if (screen.contains("safeArea")) {
        auto area = Read<std::vector<float>>(screen, "safeArea");
        // Has to precede the indexing below, which would read past the end of a shorter list.
        if (area.size() != 4)
            throw Vorn::FormatException("Device profile: 'safeArea' needs [x, y, width, height].");
        Screen::SetSafeArea({area[0], area[1], area[2], area[3]});
    }
}

void ApplySystemInfo(const json& info) {
    RejectUnknown(
        info, "systemInfo",
        {"graphicsDeviceType", "processorCount", "processorFrequency", "systemMemorySize",
         "graphicsShaderLevel", "supportsInstancing", "supportsShadows", "supportsImageEffects",
         "deviceModel", "deviceName", "operatingSystem", "deviceUniqueIdentifier"});
    // Works on a copy that is stored once at the end. Keys the section leaves out keep their
    // present values, and an error part way through leaves SystemInfo as it was.
    SystemInfo::Values values = SystemInfo::Get();
    if (info.contains("graphicsDeviceType")) {
        // "Null" is a name like the others and needs its quotes; a bare JSON null is not a string
        // and is refused.
        values.graphicsDeviceType =
            ParseName<GraphicsDeviceType>(info["graphicsDeviceType"], "graphicsDeviceType",
                                          {{"Null", GraphicsDeviceType::Null},
                                           {"OpenGLES2", GraphicsDeviceType::OpenGLES2},
                                           {"OpenGLES3", GraphicsDeviceType::OpenGLES3},
                                           {"OpenGLCore", GraphicsDeviceType::OpenGLCore},
                                           {"Vulkan", GraphicsDeviceType::Vulkan},
                                           {"Metal", GraphicsDeviceType::Metal},
                                           {"Direct3D11", GraphicsDeviceType::Direct3D11}});
    }
    // This helper and the two after it pair a key with the field it fills and leave the field
    // alone when the key is missing. A new field needs its key in the list above as well, or
    // RejectUnknown refuses it.
    auto setInt = [&](const char* key, int& field) {
        if (info.contains(key))
            field = Read<int>(info, key);
    };
    auto setBool = [&](const char* key, bool& field) {
        if (info.contains(key))
            field = Read<bool>(info, key);
    };
    auto setText = [&](const char* key, std::string& field) {
        if (info.contains(key))
            field = Read<std::string>(info, key);
    };
    setInt("processorCount", values.processorCount);
    setInt("processorFrequency", values.processorFrequency);
    setInt("systemMemorySize", values.systemMemorySize);
    setInt("graphicsShaderLevel", values.graphicsShaderLevel);
    setBool("supportsInstancing", values.supportsInstancing);
    setBool("supportsShadows", values.supportsShadows);
    setBool("supportsImageEffects", values.supportsImageEffects);
    setText("deviceModel", values.deviceModel);
    setText("deviceName", values.deviceName);
    setText("operatingSystem", values.operatingSystem);
    setText("deviceUniqueIdentifier", values.deviceUniqueIdentifier);
    SystemInfo::Set(values);
}

}  // namespace

void DeviceProfile::Apply(const std::string& jsonText) {
    json profile;
    try {
        profile = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw Vorn::FormatException(std::string("Device profile is not JSON: ") + e.what());
    }
    // Runs before the first setting is made, so a misspelled section name changes nothing. It also
    // refuses valid JSON that is not an object, such as a list.
    RejectUnknown(profile, "profile", {"platform", "screen", "quality", "systemInfo"});
    if (profile.contains("platform")) {
        Application::SetPlatform(
            ParseName<RuntimePlatform>(profile["platform"], "platform",
                                       {{"Android", RuntimePlatform::Android},
                                        {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
                                        {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                                        {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                                        {"OSXPlayer", RuntimePlatform::OSXPlayer},
                                        {"WebGLPlayer", RuntimePlatform::WebGLPlayer}}));
    }
    if (profile.contains("screen"))
        ApplyScreen(profile["screen"]);
    if (profile.contains("quality")) {
        // An empty quality object passes and changes nothing.
        RejectUnknown(profile["quality"], "quality", {"shadows"});
        if (profile["quality"].contains("shadows")) {
            QualitySettings::SetShadows(
                ParseName<ShadowQuality>(profile["quality"]["shadows"], "shadows",
                                         {{"Disable", ShadowQuality::Disable},
                                          {"HardOnly", ShadowQuality::HardOnly},
                                          {"All", ShadowQuality::All}}));
        }
    }
    if (profile.contains("systemInfo"))
        ApplySystemInfo(profile["systemInfo"]);
}

void DeviceProfile::LoadFile(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw Vorn::FileNotFoundException("Could not find file '" + path + "'.");
    std::stringstream text;
    // An empty file yields empty text, which Apply then refuses as not JSON.
    text << file.rdbuf();
    Apply(text.str());
}

}  // namespace Engine
