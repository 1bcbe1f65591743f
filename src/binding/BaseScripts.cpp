/*
 * Carries two Lua scripts as text and registers them, compiled but not run, in package.preload,
 * where require finds them by name. Once run, the first defines the global beats and the
 * Binding.Looper functions that dispatch them. Changing a beat replaces its list instead of
 * editing it, so a dispatch under way keeps walking the old list, passes over handlers marked
 * removed and leaves added ones to the next dispatch. The second copies Binding.StartCoroutine and
 * Binding.StopCoroutine into the coroutine table, so the global Binding table must hold both
 * before it runs.
 */
#include "binding/BaseScripts.h"

#include <lua.hpp>

#include <string>

#include "base/Exceptions.h"

namespace Vorn::Script::Binding {

namespace {

// Ordered multicast lists that the looper fires each frame. A handler removed
// while the list fires is skipped; one that fails is logged and the rest still run.
const char LOOPER[] = R"lua(
local Beat = {}
Beat.__index = Beat

function Beat.New(name)
    return setmetatable({name = name, list = {}}, Beat)
end

function Beat:Add(fn, obj)
    local list = {}
    for i = 1, #self.list do list[i] = self.list[i] end
    list[#list + 1] = {fn = fn, obj = obj}
    self.list = list
end

function Beat:Remove(fn, obj)
    for i = #self.list, 1, -1 do
        local handler = self.list[i]
        if handler.fn == fn and handler.obj == obj then
            local list = {}
            for j = 1, #self.list do if j ~= i then list[#list + 1] = self.list[j] end end
            handler.removed = true
            self.list = list
            return true
        end
    end
    return false
end

function Beat:Count() return #self.list end

function Beat:Clear()
    for i = 1, #self.list do self.list[i].removed = true end
    self.list = {}
end

local traceback = debug.traceback
function Beat:Dispatch(...)
    local list = self.list
    for i = 1, #list do
        local handler = list[i]
        if not handler.removed then
            local ok, err
            if handler.obj ~= nil then
                ok, err = xpcall(handler.fn, traceback, handler.obj, ...)
            else
                ok, err = xpcall(handler.fn, traceback, ...)
            end
            if not ok then Binding.LogError(self.name .. ": " .. tostring(err)) end
        end
    end
end

Binding.Beat = Beat
UpdateBeat = Beat.New("UpdateBeat")
LateUpdateBeat = Beat.New("LateUpdateBeat")
FixedUpdateBeat = Beat.New("FixedUpdateBeat")

Binding.Looper = {
    Update = function(deltaTime, unscaledDeltaTime) UpdateBeat:Dispatch(deltaTime, unscaledDeltaTime) end,
    LateUpdate = function() LateUpdateBeat:Dispatch() end,
    FixedUpdate = function(fixedDeltaTime) FixedUpdateBeat:Dispatch(fixedDeltaTime) end,
}
return Binding.Looper
)lua";

// What a script task may yield: nothing (next frame), seconds of game time,
// seconds of real time, or an object that keeps waiting.
const char COROUTINE[] = R"lua(
local yield = coroutine.yield

function Binding.WaitForSeconds(seconds) yield("seconds", seconds) end
function Binding.WaitForSecondsRealtime(seconds) yield("realtime", seconds) end
function Binding.WaitForFrames(count)
    for _ = 1, count or 1 do yield() end
end
function Binding.WaitFor(operation) yield(operation) end
function Binding.WaitUntil(predicate)
    while not predicate() do yield() end
end

coroutine.start = Binding.StartCoroutine
coroutine.stop = Binding.StopCoroutine
coroutine.wait = Binding.WaitForSeconds
coroutine.step = Binding.WaitForFrames
return true
)lua";

struct BaseScript {
    const char* name;
    const char* source;
    // Length without the terminating NUL, which must not reach the Lua parser.
    std::size_t size;
};

const BaseScript SCRIPTS[] = {
    {"Binding.Looper", LOOPER, sizeof(LOOPER) - 1},
    {"Binding.Coroutine", COROUTINE, sizeof(COROUTINE) - 1},
};

}  // namespace

const std::vector<const char*>& BaseScriptNames() {
    // Built on the first call and kept for the process, so the returned reference stays valid.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> list;
        for (const auto& script : SCRIPTS)
            list.push_back(script.name);
        return list;
    }();
    return names;
}

// Needs the package library opened in L. The Lua stack is left at its old height, also when this
// throws.
void PreloadBaseScripts(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const auto& script : SCRIPTS) {
        // The leading "=" makes Lua show the name as it is in error messages and tracebacks.
        std::string chunkName = std::string("=") + script.name;
        // Only compiles; either the chunk or an error message ends up on top of the stack.
        if (luaL_loadbuffer(L, script.source, script.size, chunkName.c_str()) != 0) {
            // Copied before the pop, after which Lua may collect the string.
            std::string message = lua_tostring(L, -1);
            // Drops the message, preload and package.
            lua_pop(L, 3);
            throw InvalidOperationException("built-in script " + std::string(script.name) + ": " +
                                            message);
        }
        // Pops the chunk into preload, which sits just below it.
        lua_setfield(L, -2, script.name);
    }
    lua_pop(L, 2);
}

}  // namespace Vorn::Script::Binding
