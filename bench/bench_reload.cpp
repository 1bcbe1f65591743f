// Live reload (`vorn play --watch`): from the save of a 200-line module to its
// new version running, through the watcher's inotify folder and the in-place
// module reload, against the raw Lua C API compiling and running the same
// source. The game asks the watcher once a frame, so a save waits at most one
// frame more (16.7 ms at 60 frames a second) than measured here.
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FolderWatcher.h"
#include "RatioReporter.h"
#include "binding/LuaState.h"
#include "script/LuaModuleReloader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* MODULE = "Game.Big";
constexpr int FUNCTIONS = 40;  // five lines each, 200 lines in all

// A module of `FUNCTIONS` functions whose Version() gives `version`.
std::string ModuleSource(int version) {
    std::ostringstream source;
    source << "local Big = { count = 0 }\n";
    for (int i = 1; i < FUNCTIONS; ++i) {
        source << "function Big.Step" << i << "(n)\n"
               << "    local total = Big.count + n * " << i << "\n"
               << "    Big.count = total % 1000\n"
               << "    return total\n"
               << "end\n";
    }
    source << "function Big.Version() return " << version << " end\nreturn Big\n";
    return source.str();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int RunningVersion(Vorn::Script::Binding::LuaState& lua) {
    lua_State* L = lua.L();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_getfield(L, -1, MODULE);
    lua_getfield(L, -1, "Version");
    lua_call(L, 0, 1);
    int version = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 4);
    return version;
}

void BM_SaveToNewVersionRunning(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "vorn-bench-reload";
    fs::remove_all(dir);
    fs::path file = dir / "assets" / "Lua" / "Game" / "Big.lua";
    fs::create_directories(file.parent_path());
    Vorn::Script::Binding::LuaState lua;
    lua.DoString("package.loaded['" + std::string(MODULE) + "'] = (function() " + ModuleSource(0) +
                 " end)()");
    Vorn::Tools::FolderWatcher watcher(dir);
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string source = ModuleSource(++version);
        state.ResumeTiming();
        std::ofstream(file, std::ios::trunc) << source;
        bool reloaded = false;
        while (!reloaded) {
            for (const auto& saved : watcher.Saved()) {
                if (saved == file) {
                    Vorn::Framework::Lua::LuaModuleReloader::Reload(lua, MODULE, ReadFile(saved));
                    reloaded = true;
                }
            }
        }
        if (RunningVersion(lua) != version)
            throw std::runtime_error("the new version is not running");
    }
    state.counters["lines"] = static_cast<double>(FUNCTIONS * 5);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveToNewVersionRunning)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_RawLoadAndRun(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string source = ModuleSource(++version);
        state.ResumeTiming();
        if (luaL_loadbuffer(L, source.data(), source.size(), MODULE) != 0 ||
            lua_pcall(L, 0, 1, 0) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_RawLoadAndRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_SaveToNewVersionRunning/repeats:5/real_time", "BM_RawLoadAndRun/repeats:5/real_time",
          "none; the save-to-running time itself is the goal: at most 500 ms"}});
}
