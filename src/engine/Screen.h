#pragma once

#include "engine/Rect.h"

namespace Engine {

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

// Values of Screen::sleepTimeout besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// The (virtual) screen the game draws to. Main thread only.
class Screen {
public:
    static int width() { return _width; }
    static int height() { return _height; }
    static void SetResolution(int width, int height);
    // The screen took a new size, as a device turning or a window resized: the
    // safe area keeps its insets in proportion and the orientation follows the
    // longer side (a landscape screen stays in its landscape orientation).
    static void Resize(int width, int height);
    static float dpi() { return _dpi; }
    static void SetDpi(float dpi) { _dpi = dpi; }
    static ScreenOrientation orientation() { return _orientation; }
    static void SetOrientation(ScreenOrientation orientation) { _orientation = orientation; }
    static int sleepTimeout() { return _sleepTimeout; }
    static void SetSleepTimeout(int timeout) { _sleepTimeout = timeout; }
    // The part of the screen not covered by notches and rounded corners; the
    // whole screen unless a device profile says otherwise.
    static Rect safeArea();
    static void SetSafeArea(const Rect& area) { _safeArea = area, _hasSafeArea = true; }

private:
    static inline int _width = 1280;
    static inline int _height = 720;
    static inline float _dpi = 160;
    static inline ScreenOrientation _orientation = ScreenOrientation::LandscapeLeft;
    static inline int _sleepTimeout = SleepTimeout::SystemSetting;
    static inline Rect _safeArea;
    static inline bool _hasSafeArea = false;
};

}  // namespace Engine
