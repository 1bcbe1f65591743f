#pragma once

#include <string>
#include <string_view>

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Framework::Lua {

// Live reload of a changed script module in a running game: the module's new
// source runs again and the functions of the table the module gave out are
// replaced in place, so the game's state and every reference to the table
// survive (the new functions, and the local functions they reach, see the old
// table where they saw their own); keys the new version adds are added, values
// the old one holds stay.
// Then the global "LuaGameAppReload"(moduleName) runs when the game defines it.
// Main thread only.
class LuaModuleReloader {
public:
    // A new version that does not compile or raises throws LuaException (its
    // message and traceback) and leaves the loaded version as it was.
    static void Reload(Script::Binding::LuaState& state, const std::string& moduleName,
                       std::string_view source);
    // The loaded module (package.loaded) a script file of the game is, found
    // by its path from the end: "assets/Lua/Town/Game.lua" is "Town.Game" when
    // that is loaded (or "Lua.Town.Game", "Game"); empty when none is.
    static std::string LoadedModuleOf(Script::Binding::LuaState& state,
                                      const std::string& relativePath);
};

}  // namespace Vorn::Framework::Lua
