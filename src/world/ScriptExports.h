#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn {

// Registers what scripts see of the town view: Town.CameraMove, the global
// GameSelection, MapTips, ParticlesFollow and Loading, and the gesture
// recognisers the camera hands out (Engine.Input). The boot hands it to the
// script host with LuaScriptMgr::AddExports.
void OpenWorldScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn
