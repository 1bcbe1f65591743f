#pragma once

#include <vector>

struct lua_State;

namespace Vorn::Script::Binding {

// The binding's own scripts, built in: the per-frame beats ("Binding.Looper")
// and the task helpers ("Binding.Coroutine"). Put into package.preload when a
// state opens, run by LuaState::Start.
const std::vector<const char*>& BaseScriptNames();
void PreloadBaseScripts(lua_State* L);

}  // namespace Vorn::Script::Binding
