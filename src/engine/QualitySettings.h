#pragma once

namespace Engine {

enum class ShadowQuality { Disable = 0, HardOnly = 1, All = 2 };

// Project quality settings. Main thread only.
class QualitySettings {
public:
    static ShadowQuality shadows() { return _shadows; }
    static void SetShadows(ShadowQuality shadows) { _shadows = shadows; }

private:
    static inline ShadowQuality _shadows = ShadowQuality::All;
};

const char* ToString(ShadowQuality quality);

}  // namespace Engine
