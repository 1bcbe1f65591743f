/*
 * Forwards the hub's update and late-update moments to two script functions held in static
 * handles; an empty handle is skipped.
 */
#include "script/LuaUpdater.h"

#include "binding/Stack.h"
#include "core/VornCore.h"

namespace Vorn::Framework::Lua {

void LuaUpdater::Init(Vorn::Script::Binding::LuaFunction onUpdate,
                      Vorn::Script::Binding::LuaFunction onLateUpdate) {
    // Both are stored before registering, so the hub's first call already finds them.
    _UpdateFunc = std::move(onUpdate);
    _OnUpdateFunc = std::move(onLateUpdate);
    auto hub = Vorn::VornCore::Instance();
    hub->RegisterUpdate(Vorn::VornCore::Callback(&LuaUpdater::OnUpdate));
    hub->RegisterLateUpdate(Vorn::VornCore::Callback(&LuaUpdater::OnLateUpdate));
}

void LuaUpdater::OnUpdate() {
    if (_UpdateFunc)
        _UpdateFunc.Call();
}

void LuaUpdater::OnLateUpdate() {
    if (_OnUpdateFunc)
        _OnUpdateFunc.Call();
}

}  // namespace Vorn::Framework::Lua
