#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace Vorn::Script::Binding {

class LuaState;

// Time per script function, gathered by a call/return hook while started.
// Scripts reach it as the module "Binding.Profiler": start(self), stop(self),
// report(self) -> text, records(self) -> {name, calls, seconds} sorted by time,
// clear(self). The interpreter's compiler is off while it runs, since compiled
// code calls no hooks. Main thread only.
class LuaProfiler {
public:
    struct Record {
        std::string name;
        long long calls = 0;
        double seconds = 0;
    };

    void Start(lua_State* L);
    void Stop(lua_State* L);
    bool Running() const { return _running; }
    // Records sorted by total time, longest first.
    std::vector<Record> Records() const;
    std::string Report() const;
    void Clear();

    static LuaProfiler& Of(lua_State* L);

private:
    static void Hook(lua_State* L, lua_Debug* ar);

    using Clock = std::chrono::steady_clock;
    struct Frame {
        std::string name;
        Clock::time_point start;
    };
    std::map<std::string, Record> _records;
    std::vector<Frame> _stack;
    bool _running = false;
};

// Registers the "Binding.Profiler" module in package.preload.
void OpenProfiler(LuaState& state);

}  // namespace Vorn::Script::Binding
