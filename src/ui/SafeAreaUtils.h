#pragma once

#include "engine/Rect.h"

namespace Vorn::Framework::UI {

// The part of the screen free of notches and rounded corners, in pixels.
class SafeAreaUtils {
public:
    // The device's safe area; the whole screen unless the device profile gives one.
    static Engine::Rect Get();
};

}  // namespace Vorn::Framework::UI
