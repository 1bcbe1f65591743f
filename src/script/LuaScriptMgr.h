#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/LuaRef.h"
#include "binding/LuaState.h"
#include "script/LuaLoader.h"

struct lua_State;

namespace Vorn::Script::Binding {
class LuaLooper;
}

namespace Vorn::Framework::Lua {

// The host of the one interpreter state: builds it with the native modules,
// every layer's exposed classes and the search patterns, installs the
// framework loader, runs the start file "RequireList", and forwards the hub's
// moments to the scripts' "LuaGameApp..." functions. Main thread only.
class LuaScriptMgr {
public:
    using ExportFunction = std::function<void(Vorn::Script::Binding::LuaState&)>;

    static LuaScriptMgr& Instance();

    // Builds the state and the search paths. An unreadable VornSetting fails it;
    // so does a second call before Dispose, which changes nothing.
    void Init();
    // Runs the start file, keeps the application functions and registers with the hub.
    void Start();
    // Runs the script file found for `fileName` along the search patterns.
    Vorn::Script::Binding::LuaRef DoFile(const std::string& fileName);
    // Calls the global "require" with `moduleName`.
    Vorn::Script::Binding::LuaRef Require(const std::string& moduleName);
    // The global function of that name, or an empty handle (a missing one is logged once).
    Vorn::Script::Binding::LuaFunction GetLuaFunction(const std::string& functionName);
    void AttachProfiler();
    void DetachProfiler();
    // Unregisters the hub callbacks of Start, calls "LuaGameAppDispose" and closes the state.
    void Dispose();

    // Registration functions of layers above this one, run by Init after the
    // layers this one can reach. Add before Init.
    static void AddExports(ExportFunction exports);
    // Registers every exposed class into `state`: the engine's, this layer's
    // and those added with AddExports (what Init does to the host's own state).
    static void OpenExports(Vorn::Script::Binding::LuaState& state);

    static bool IsX64() { return sizeof(void*) == 8; }

    Vorn::Script::Binding::LuaState* lua() const { return _lua.get(); }
    const std::shared_ptr<LuaLoader>& luaLoader() const { return _luaLoader; }

    // The environment table newly loaded modules get (SetLoaderEnv).
    static inline int _loaderEnvRef = -2;
    static inline bool _loaderEnvChanged = false;

    // The hub's moments.
    void OnUpdate();
    void OnLateUpdate();
    void OnFixedUpdate();
    void OnApplicationFocus(bool focused);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

private:
    LuaScriptMgr() = default;

    // Adds a pattern, turned into its bytecode form where the setting asks for it.
    void AddSearchPath(std::string pattern);
    void InstallLoader();
    void RegisterInternalFunctions();
    void Call(const Vorn::Script::Binding::LuaFunction& function);

    std::unique_ptr<Vorn::Script::Binding::LuaState> _lua;
    std::shared_ptr<LuaLoader> _luaLoader;
    Vorn::Script::Binding::LuaFunction updateFunction;
    Vorn::Script::Binding::LuaFunction fixedUpdateFunction;
    Vorn::Script::Binding::LuaFunction lateUpdateFunction;
    Vorn::Script::Binding::LuaFunction pauseFunction;
    Vorn::Script::Binding::LuaFunction focusFunction;
    Vorn::Script::Binding::LuaTable profiler;
    std::weak_ptr<Vorn::Script::Binding::LuaLooper> _looper;
    bool _bytecode = false;
    bool _registered = false;

    static std::vector<ExportFunction>& Exports();
};

}  // namespace Vorn::Framework::Lua
