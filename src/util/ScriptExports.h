#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn {

// Registers what scripts see of the util layer: the global class Utility.
void OpenUtilScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn
