#pragma once

namespace Vorn::Script::Binding {

class LuaState;

// Script tasks: Binding.StartCoroutine(fn, ...) runs fn on its own Lua thread
// as an engine task of the state's coroutine host, so it shares the frame loop
// with native tasks (starts at once, resumes at most once a frame, ends with
// its host). Registers the functions and the handle class "Binding.TaskHandle".
void OpenScriptTasks(LuaState& state);

}  // namespace Vorn::Script::Binding
