#include "script/LuaModuleReloader.h"

#include <lua.hpp>

#include <span>
#include <vector>

#include "binding/LuaState.h"
#include "binding/Stack.h"

namespace Vorn::Framework::Lua {

namespace {

// Pushes package.loaded.
void PushLoaded(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_remove(L, -2);
}

// The new version's functions close over the table its own run made; point
// them (and the local functions they reach) at the table the game holds, so
// they read and write the running state. The function is on top of the stack.
void Rebind(lua_State* L, int fresh, int old, int visited) {
    int function = lua_gettop(L);
    lua_pushvalue(L, function);
    lua_rawget(L, visited);
    bool seen = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (seen)
        return;
    lua_pushvalue(L, function);
    lua_pushboolean(L, 1);
    lua_rawset(L, visited);
    for (int n = 1; lua_getupvalue(L, function, n) != nullptr; ++n) {
        if (lua_rawequal(L, -1, fresh)) {
            lua_pop(L, 1);
            lua_pushvalue(L, old);
            lua_setupvalue(L, function, n);
        } else if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
            Rebind(L, fresh, old, visited);
            lua_pop(L, 1);
        } else {
            lua_pop(L, 1);
        }
    }
}

}  // namespace

void LuaModuleReloader::Reload(Script::Binding::LuaState& state, const std::string& moduleName,
                               std::string_view source) {
    lua_State* L = state.L();
    // Runs as require would run it: with the module's name as its argument.
    state.LoadBuffer(std::span<const char>(source.data(), source.size()), "@" + moduleName);
    int chunk = lua_gettop(L);
    lua_pushstring(L, moduleName.c_str());
    Script::Binding::ProtectedCall(L, 1, 1);
    int fresh = lua_gettop(L);
    PushLoaded(L);
    int loaded = fresh + 1;
    lua_getfield(L, loaded, moduleName.c_str());
    int old = loaded + 1;
    if (lua_istable(L, old) && lua_istable(L, fresh)) {
        lua_newtable(L);
        int visited = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, fresh) != 0) {
            if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1))
                Rebind(L, fresh, old, visited);
            lua_pop(L, 1);
        }
        lua_pushnil(L);
        while (lua_next(L, fresh) != 0) {
            // Functions are the new version's; other values are kept where the old table has them.
            lua_pushvalue(L, -2);
            lua_rawget(L, old);
            bool keep = !lua_isfunction(L, -2) && !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!keep) {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, old);
            }
            lua_pop(L, 1);
        }
    } else if (!lua_isnil(L, fresh)) {
        lua_pushvalue(L, fresh);
        lua_setfield(L, loaded, moduleName.c_str());
    }
    lua_settop(L, chunk - 1);

    lua_getglobal(L, "LuaGameAppReload");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, moduleName.c_str());
    Script::Binding::ProtectedCall(L, 1, 0);
}

std::string LuaModuleReloader::LoadedModuleOf(Script::Binding::LuaState& state,
                                              const std::string& relativePath) {
    const std::string ending = ".lua";
    if (relativePath.size() <= ending.size() ||
        relativePath.compare(relativePath.size() - ending.size(), ending.size(), ending) != 0)
        return "";
    std::string path = relativePath.substr(0, relativePath.size() - ending.size());
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    lua_State* L = state.L();
    PushLoaded(L);
    std::string found;
    // The longest name first: "Lua/Town/Game" tries "Lua.Town.Game", then "Town.Game", "Game".
    for (std::size_t first = 0; first < parts.size() && found.empty(); ++first) {
        std::string name;
        for (std::size_t i = first; i < parts.size(); ++i)
            name += (i > first ? "." : "") + parts[i];
        lua_getfield(L, -1, name.c_str());
        if (!lua_isnil(L, -1))
            found = name;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

}  // namespace Vorn::Framework::Lua
