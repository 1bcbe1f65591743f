#pragma once

#include "binding/LuaRef.h"

namespace Vorn::Framework::Lua {

// Drives two script functions from the hub: one each frame, one after each
// frame's updates. Its callbacks are static, so a second Init raises
// RepeatedRegisterException. Main thread only.
class LuaUpdater {
public:
    static void Init(Vorn::Script::Binding::LuaFunction onUpdate,
                     Vorn::Script::Binding::LuaFunction onLateUpdate);

private:
    static void OnUpdate();
    static void OnLateUpdate();

    static inline Vorn::Script::Binding::LuaFunction _UpdateFunc;
    static inline Vorn::Script::Binding::LuaFunction _OnUpdateFunc;
};

}  // namespace Vorn::Framework::Lua
