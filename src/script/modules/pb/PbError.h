#pragma once

#include <lua.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace Vorn::Framework::Lua::Pb {

// Raised by the native half of the pb modules; Guard turns it into a script
// error once the native objects of the call are gone, so no C++ exception
// unwinds through Lua.
struct PbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Messages, like every nesting bound in libprotobuf, stop at this depth.
inline constexpr int MAX_NESTING = 100;

// Runs `body` (which returns its count of results) and raises its failure as
// a script error after `body`'s frame has unwound.
template <class F>
int Guard(lua_State* L, F body) {
    bool failed = false;
    try {
        return body();
    } catch (const std::exception& error) {
        lua_pushstring(L, error.what());
        failed = true;
    }
    return failed ? lua_error(L) : 0;
}

}  // namespace Vorn::Framework::Lua::Pb
