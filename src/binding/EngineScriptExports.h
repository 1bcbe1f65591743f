#pragma once

namespace Vorn::Script::Binding {

class LuaState;

// Registers the engine's classes and enums under "Engine": math values,
// Object (destroyed objects read as nil), GameObject, Component, Behaviour,
// Transform, Time, Screen, Application, Debug, SystemInfo, QualitySettings.
void OpenEngineScriptExports(LuaState& state);

}  // namespace Vorn::Script::Binding
