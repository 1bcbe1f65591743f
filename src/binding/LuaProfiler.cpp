/*
 * Measures how long script functions run, by a call and return hook, and offers the result to
 * scripts as a module. The hook pushes a frame with a start time at a call and pops it at a
 * return, adding the elapsed time to the record under the frame's name. Times are therefore
 * inclusive: a caller's total contains the time of what it called. Start and Stop bracket a
 * measurement, and the records stay until Clear.
 */
#include "binding/LuaProfiler.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "binding/LuaState.h"
#include "binding/Registration.h"
#include "binding/StateObject.h"

namespace Vorn::Script::Binding {

namespace {

char g_profilerKey;

}  // namespace

LuaProfiler& LuaProfiler::Of(lua_State* L) {
    return StateObject<LuaProfiler>(L, &g_profilerKey);
}

// A second Start changes nothing. The frame stack begins empty but the records are kept, so
// several runs add up.
void LuaProfiler::Start(lua_State* L) {
    if (_running)
        return;
    _running = true;
    _stack.clear();
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, &LuaProfiler::Hook, LUA_MASKCALL | LUA_MASKRET, 0);
}

void LuaProfiler::Stop(lua_State* L) {
    if (!_running)
        return;
    _running = false;
    lua_sethook(L, nullptr, 0, 0);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    // Functions still running get their time up to one common moment, as no return will be seen
    // for them.
    auto now = Clock::now();
    for (const auto& frame : _stack) {
        _records[frame.name].seconds += std::chrono::duration<double>(now - frame.start).count();
    }
    _stack.clear();
}

void LuaProfiler::Hook(lua_State* L, lua_Debug* ar) {
    LuaProfiler& profiler = Of(L);
    if (ar->event == LUA_HOOKCALL) {
        if (!lua_getinfo(L, "Sn", ar))
            return;
        char name[512];
        // The key joins the name the caller used with the place of definition, such as "update
        // (main.lua:12)", so functions of the same name in different places stay apart.
        std::snprintf(name, sizeof(name), "%s (%s:%d)", ar->name ? ar->name : "?", ar->short_src,
                      ar->linedefined);
        Record& record = profiler._records[name];
        if (record.name.empty())
            record.name = name;
        ++record.calls;
        profiler._stack.push_back({name, Clock::now()});
    } else if (!profiler._stack.empty()) {
        // Returns from functions entered before Start, the script's own call of start among them,
        // come with an empty stack and do not get here.
        Frame frame = std::move(profiler._stack.back());
        profiler._stack.pop_back();
        profiler._records[frame.name].seconds +=
            std::chrono::duration<double>(Clock::now() - frame.start).count();
    }
}

std::vector<LuaProfiler::Record> LuaProfiler::Records() const {
    std::vector<Record> records;
    for (const auto& [name, record] : _records)
        records.push_back(record);
    // Equal times keep the name order of the map.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.seconds > b.seconds; });
    return records;
}

std::string LuaProfiler::Report() const {
    std::string text;
    char line[640];
    for (const auto& record : Records()) {
        std::snprintf(line, sizeof(line), "%10.6f s %8lld calls  %s\n", record.seconds,
                      record.calls, record.name.c_str());
        text += line;
    }
    return text;
}

// May be called while running: the hook stays, and calls open at this moment are no longer timed.
void LuaProfiler::Clear() {
    _records.clear();
    _stack.clear();
}

namespace {

int OpenModule(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* L) {
        LuaProfiler::Of(L).Start(L);
        return 0;
    });
    lua_setfield(L, -2, "start");
    lua_pushcfunction(L, [](lua_State* L) {
        LuaProfiler::Of(L).Stop(L);
        return 0;
    });
    lua_setfield(L, -2, "stop");
    lua_pushcfunction(L, [](lua_State* L) {
        LuaProfiler::Of(L).Clear();
        return 0;
    });
    lua_setfield(L, -2, "clear");
    lua_pushcfunction(L, [](lua_State* L) {
        // The text is made before anything can raise, and pushed as the last step.
        std::string report = LuaProfiler::Of(L).Report();
        lua_pushlstring(L, report.data(), report.size());
        return 1;
    });
    lua_setfield(L, -2, "report");
    lua_pushcfunction(L, [](lua_State* L) {
        auto records = LuaProfiler::Of(L).Records();
        lua_createtable(L, static_cast<int>(records.size()), 0);
        for (std::size_t i = 0; i < records.size(); ++i) {
            lua_createtable(L, 0, 3);
            lua_pushstring(L, records[i].name.c_str());
            lua_setfield(L, -2, "name");
            lua_pushnumber(L, static_cast<lua_Number>(records[i].calls));
            lua_setfield(L, -2, "calls");
            lua_pushnumber(L, records[i].seconds);
            lua_setfield(L, -2, "seconds");
            // Script arrays start at 1, so records[0] goes to index 1.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    });
    lua_setfield(L, -2, "records");
    return 1;
}

}  // namespace

void OpenProfiler(LuaState& state) {
    lua_State* L = state.L();
    LuaProfiler::Of(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    // Only registered here; OpenModule runs at the first require of the name.
    lua_pushcfunction(L, &OpenModule);
    lua_setfield(L, -2, "Binding.Profiler");
    lua_pop(L, 2);
}

}  // namespace Vorn::Script::Binding
