#pragma once

#include <string>

namespace Engine {

enum class GraphicsDeviceType { Null, OpenGLES2, OpenGLES3, OpenGLCore, Vulkan, Metal, Direct3D11 };

const char* ToString(GraphicsDeviceType type);

// What the device can do. Defaults describe the machine the program runs on
// with a null graphics device; a device profile or a test sets them.
class SystemInfo {
public:
    struct Values {
        GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::Null;
        int processorCount = 0;
        int processorFrequency = 0;  // MHz
        int systemMemorySize = 0;    // MB
        int graphicsShaderLevel = 50;
        bool supportsInstancing = true;
        bool supportsShadows = true;
        bool supportsImageEffects = true;
        std::string deviceModel = "Headless";
        std::string deviceName = "vorn";
        std::string operatingSystem = "Linux";
        std::string deviceUniqueIdentifier = "headless-device";
    };

    static const Values& Get();
    static void Set(const Values& values);
    // Back to the defaults of this machine.
    static void Reset();

    static GraphicsDeviceType graphicsDeviceType() { return Get().graphicsDeviceType; }
    static int processorCount() { return Get().processorCount; }
    static int processorFrequency() { return Get().processorFrequency; }
    static int systemMemorySize() { return Get().systemMemorySize; }
    static int graphicsShaderLevel() { return Get().graphicsShaderLevel; }
    static bool supportsInstancing() { return Get().supportsInstancing; }
    static bool supportsShadows() { return Get().supportsShadows; }
    static bool supportsImageEffects() { return Get().supportsImageEffects; }
    static const std::string& deviceModel() { return Get().deviceModel; }
    static const std::string& deviceName() { return Get().deviceName; }
    static const std::string& operatingSystem() { return Get().operatingSystem; }
    static const std::string& deviceUniqueIdentifier() { return Get().deviceUniqueIdentifier; }
};

}  // namespace Engine
