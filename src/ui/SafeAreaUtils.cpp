/*
 * Passes on the engine's screen safe area, read afresh each call.
 */
#include "ui/SafeAreaUtils.h"

#include "engine/Screen.h"

namespace Vorn::Framework::UI {

Engine::Rect SafeAreaUtils::Get() { return Engine::Screen::safeArea(); }

}  // namespace Vorn::Framework::UI
