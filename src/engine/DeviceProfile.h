#pragma once

#include <string>

namespace Engine {

// Sets Application, Screen, QualitySettings and SystemInfo from a JSON device
// description, so a run can pretend to be a given phone:
//   {"platform": "Android",
//    "screen": {"width": 1920, "height": 1080, "dpi": 440, "safeArea": [x, y, w, h]},
//    "quality": {"shadows": "All"},
//    "systemInfo": {"graphicsDeviceType": "OpenGLES3", "processorCount": 8, ...}}
// Every key is optional. Unknown keys or values of the wrong kind raise
// FormatException naming the key.
class DeviceProfile {
public:
    static void Apply(const std::string& jsonText);
    static void LoadFile(const std::string& path);
};

}  // namespace Engine
