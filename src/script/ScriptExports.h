#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Framework::Lua {

// Registers what scripts see of this layer (the event bridge, the updater, the
// callback constructors under "System") and of the layers below it that the
// host opens: util and filesystem.
void OpenScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Framework::Lua
