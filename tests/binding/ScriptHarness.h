#pragma once

#include <gtest/gtest.h>

#include <cstddef>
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

// A script and the text its first result reads as (see Eval); a row of a table.
struct EvalCase {
    const char* name;
    const char* code;
    const char* expected;
};

// Runs each row, naming it on failure, and checks that it leaves the stack as it was.
template <std::size_t N>
void ExpectEvals(LuaState& state, const EvalCase (&cases)[N]) {
    for (const EvalCase& c : cases) {
        int top = lua_gettop(state.L());
        EXPECT_EQ(Eval(state, c.code), c.expected) << c.name;
        EXPECT_EQ(lua_gettop(state.L()), top) << c.name;
    }
}

}  // namespace Vorn::Script::Binding::Testing
