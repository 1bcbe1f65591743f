#pragma once

#include <gtest/gtest.h>

#include <string>

#include "binding/Binding.h"

namespace Vorn::Script::Binding::Testing {

// Runs `code` and returns its first result as text ("nil", "true", numbers as
// Lua prints them), or "error: <message>" when it raises.
inline std::string Eval(LuaState& state, const std::string& code) {
    try {
        LuaRef result = state.DoString(code, "=test");
        lua_State* L = state.L();
        StackGuard guard(L);
        lua_getglobal(L, "tostring");
        result.Push(L);
        lua_call(L, 1, 1);
        return lua_tostring(L, -1);
    } catch (const LuaException& error) {
        return "error: " + error.Message();
    }
}

}  // namespace Vorn::Script::Binding::Testing
