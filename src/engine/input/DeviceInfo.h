#pragma once

#include "engine/Screen.h"

namespace Engine::Input {

// The gesture system's pixel-to-unit conversion: a unit is one inch of the
// screen, so gesture distances mean the same on every device. Main thread only.
struct DeviceInfo {
    static float PixelsPerUnit() { return Screen::dpi() > 0 ? Screen::dpi() : 160.0f; }
    static float PixelsToUnits(float pixels) { return pixels / PixelsPerUnit(); }
    static float UnitsToPixels(float units) { return units * PixelsPerUnit(); }
};

}  // namespace Engine::Input
