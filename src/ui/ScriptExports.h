#pragma once

#include <any>

namespace Vorn::Script::Binding {
class LuaState;
class ScriptValue;
}  // namespace Vorn::Script::Binding

namespace Vorn::Framework::UI {

// Registers what scripts see of the UI: the toolkit's widgets, layout and
// event-system classes under "Engine.UI", their events under "Engine.Events",
// and the window classes under "Vorn.Framework.UI".
void OpenUIScriptExports(Vorn::Script::Binding::LuaState& state);

// Makes every script state the host opens carry the UI exports, sends the UI's
// events on to the script event bridge and registers the window components.
// Safe to call more than once.
void InstallUIScriptExports();

// A UI event's param or tag as the scripts get it (nil for an empty value).
Vorn::Script::Binding::ScriptValue ToScriptValue(const std::any& value);

}  // namespace Vorn::Framework::UI
