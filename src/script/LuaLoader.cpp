/*
 * Turns script names into compiled Lua chunks read from the virtual file system. The require
 * loader, loadfile and dofile all go through FindAndLoad, which takes the file service from the
 * running state, leaves its result on top of the Lua stack and tells by its return code what that
 * result is. Each entry point then maps the code to its own Lua convention. Native exceptions end
 * inside FindAndLoad as messages, so they do not pass through the interpreter's frames.
 */
#include "script/LuaLoader.h"

#include <lua.hpp>

#include <algorithm>

#include "binding/LuaState.h"
#include "filesystem/VFileSystem.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Framework::Lua {

using Vorn::Core::FileSystem::VFileSystem;
using Vorn::Script::Binding::LuaState;

std::optional<std::string> LuaLoader::_FindFile(const std::string& fileName) const {
    return ScriptFileService::FindFile(fileName);
}

std::optional<std::vector<char>> LuaLoader::ReadFile(const std::string& fileName) const {
    auto path = _FindFile(fileName);
    // An empty name gives an empty path, which counts as not found, just as a missing file does.
    if (!path || path->empty() || !VFileSystem::ExistsFile(*path))
        return std::nullopt;
    auto bytes = VFileSystem::ReadAllBytes(*path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

bool LuaLoader::FileExists(const std::string& path) const {
    return VFileSystem::ExistsFile(path);
}

std::optional<std::vector<char>> LuaLoader::ReadPath(const std::string& path) const {
    auto bytes = VFileSystem::ReadAllBytes(path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

namespace {

// 1: the chunk is on the stack; 0: the not-found text is; -1: an error message is.
// `forRequire`: a module, which gets the loader environment; otherwise (loadfile,
// dofile) `fileName` may also be a virtual path of its own.
int FindAndLoad(lua_State* L, const std::string& fileName, bool forRequire) {
    try {
        LuaState* state = LuaState::From(L);
        if (!state)
            throw InvalidOperationException("the loader runs only in the host's state");
        const auto& service = state->FileService();
        std::optional<std::vector<char>> bytes;
        // An existing virtual path wins over the search patterns here; a module name goes to the
        // patterns directly.
        if (!forRequire && !fileName.empty() && VFileSystem::ExistsFile(fileName)) {
            auto content = VFileSystem::ReadAllBytes(fileName);
            bytes.emplace(content.begin(), content.end());
        } else {
            bytes = service.ReadFile(fileName);
        }
        if (!bytes) {
            std::string text = service.NotFoundText(fileName);
            lua_pushlstring(L, text.data(), text.size());
            return 0;
        }
        // The leading "@" makes Lua treat the rest as a file name in error messages and
        // tracebacks.
        LuaState::LoadChunk(L, *bytes, "@" + fileName, service.Mode());
        if (forRequire && LuaScriptMgr::_loaderEnvChanged) {
            // The chunk lies just under the pushed table, hence -2; lua_setfenv pops the table and
            // leaves the chunk on top.
            lua_rawgeti(L, LUA_REGISTRYINDEX, LuaScriptMgr::_loaderEnvRef);
            lua_setfenv(L, -2);
        }
        return 1;
    } catch (const std::exception& error) {
        lua_pushstring(L, error.what());
    }
    return -1;
}

}  // namespace

int LuaLoader::Loader(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    int found;
    {
        std::string fileName(name, size);
        // "Town.Game" becomes "Town/Game". Every dot is replaced, so a name must come without its
        // extension.
        std::replace(fileName.begin(), fileName.end(), '.', '/');
        found = FindAndLoad(L, fileName, true);
    }
    // Raised only here, once no native object is alive in this frame.
    if (found < 0)
        return lua_error(L);
    // One value either way: require runs a function and adds a string to its own error message.
    return 1;
}

int LuaLoader::LoadFile(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    int found = FindAndLoad(L, std::string(name, size), false);
    if (found == 1)
        return 1;
    // Not found or not compiled: nil and the message, as loadfile answers.
    lua_pushnil(L);
    lua_insert(L, -2);
    if (found == 0) {
        lua_pushfstring(L, "cannot open %s", name);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return 2;
}

int LuaLoader::DoFile(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    int found = FindAndLoad(L, std::string(name, size), false);
    if (found == 0) {
        lua_pushfstring(L, "cannot open %s", name);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    if (found != 1)
        return lua_error(L);
    // The chunk's own index, where its first result will land. With the name at 1, the chunk at 2
    // and three results at 2 to 4, the count is 4 - 2 + 1 = 3.
    int base = lua_gettop(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base + 1;
}

}  // namespace Vorn::Framework::Lua
