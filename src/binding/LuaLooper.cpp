/*
 * Runs three script functions, one for each kind of engine update. Bind starts the state if
 * needed, then looks the functions up by name; Fire calls one and logs a native exception instead
 * of passing it to the caller.
 */
#include "binding/LuaLooper.h"

#include "binding/LuaState.h"
#include "engine/Debug.h"
#include "engine/Time.h"

namespace Vorn::Script::Binding {

void LuaLooper::Bind(LuaState& state) {
    if (!state.Started())
        state.Start();
    // Only the address is kept, so the state must stay alive until Unbind.
    _state = &state;
    _update = state.GetFunction("Binding.Looper.Update");
    _lateUpdate = state.GetFunction("Binding.Looper.LateUpdate");
    _fixedUpdate = state.GetFunction("Binding.Looper.FixedUpdate");
}

void LuaLooper::Unbind() {
    _state = nullptr;
    _update.Reset();
    _lateUpdate.Reset();
    _fixedUpdate.Reset();
}

void LuaLooper::Fire(const LuaFunction& function, int kind) {
    if (!_state || !function.IsValid())
        return;
    try {
        switch (kind) {
            case 0:
                function.Call(Engine::Time::deltaTime(), Engine::Time::unscaledDeltaTime());
                break;
            case 1:
                function.Call();
                break;
            default:
                function.Call(Engine::Time::fixedDeltaTime());
                break;
        }
    } catch (const std::exception& error) {
        Engine::Debug::LogError(error.what());
    }
}

void LuaLooper::Update() {
    // Done before the script update and outside Fire, so pending references are released even when
    // there is no update function.
    if (_state && _state->IsOpen())
        _state->ReleasePendingReferences();
    Fire(_update, 0);
}

void LuaLooper::LateUpdate() {
    Fire(_lateUpdate, 1);
}

void LuaLooper::FixedUpdate() {
    Fire(_fixedUpdate, 2);
}

}  // namespace Vorn::Script::Binding
