/*
 * Takes the one interpreter through its life: Init, Start, Dispose, after which Init may run
 * again. Init creates the loader and the state, adds the search patterns and narrows
 * package.loaders. Start runs the scripts' start file, keeps handles to the application functions
 * and registers with the hub, whose callbacks call those handles. Dispose cuts the hub off first,
 * then drops the handles and the looper, and closes the state last. The loader environment
 * reference is static because LuaLoader reads it for each required module.
 */
#include "script/LuaScriptMgr.h"

#include <lua.hpp>

#include "binding/EngineScriptExports.h"
#include "binding/LuaLooper.h"
#include "binding/LuaProfiler.h"
#include "core/VornConstant.h"
#include "core/VornCore.h"
#include "engine/Application.h"
#include "engine/SceneObject.h"
#include "script/ScriptExports.h"
#include "script/modules/NativeModules.h"
#include "settings/SettingManager.h"
#include "settings/VornSetting.h"

namespace Vorn::Framework::Lua {

using Vorn::Script::Binding::LuaFunction;
using Vorn::Script::Binding::LuaRef;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::LuaTable;

namespace {

// The folder of the binding's own scripts, the first pattern of all.
const char BINDING_PATTERN[] = "Binding/Lua/?.lua";
const char* const FRAMEWORK_PATTERNS[] = {"Vorn/Lua/Framework/?.lua", "Vorn/Lua/Thrift/?.lua",
                                          "Vorn/Lua/Utils/?.lua"};

bool IsPhone() {
    auto platform = Engine::Application::platform();
    return platform == Engine::RuntimePlatform::Android ||
           platform == Engine::RuntimePlatform::IPhonePlayer;
}

// Replaces in place and goes on searching behind the inserted text, so a replacement that contains
// `from` is not replaced again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty,
// since an empty text is found at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// LuaInternalFunction.SetLoaderEnv(table | nil). A new table releases the
// reference of the one it replaces.
int SetLoaderEnv(lua_State* L) {
    // An argument that is neither a table nor nil changes nothing, and neither does nil when no
    // environment is set.
    if (lua_istable(L, 1)) {
        if (LuaScriptMgr::_loaderEnvChanged)
            luaL_unref(L, LUA_REGISTRYINDEX, LuaScriptMgr::_loaderEnvRef);
        // luaL_ref pops the value it stores, so it is given a copy of the argument.
        lua_pushvalue(L, 1);
        LuaScriptMgr::_loaderEnvRef = luaL_ref(L, LUA_REGISTRYINDEX);
        LuaScriptMgr::_loaderEnvChanged = true;
    } else if (lua_isnoneornil(L, 1) && LuaScriptMgr::_loaderEnvChanged) {
        luaL_unref(L, LUA_REGISTRYINDEX, LuaScriptMgr::_loaderEnvRef);
        LuaScriptMgr::_loaderEnvRef = LUA_NOREF;
        LuaScriptMgr::_loaderEnvChanged = false;
    }
    return 0;
}

// The parameters are taken by value because they must live in the coroutine's frame: the task goes
// on after its caller has returned.
Engine::Coroutine AsyncRequireTask(std::string name, LuaFunction callback) {
    co_await Engine::NextFrame{};
    // If the require throws, the callback is not called.
    LuaScriptMgr::Instance().Require(name);
    callback.Call(name);
}

// LuaInternalFunction.AsyncRequire(name, callback): requires on the next frame,
// then calls back with the name. Returns nothing.
int AsyncRequire(lua_State* L) {
    // The checks come before any native object exists, because a failed one raises a Lua error,
    // which may leave this frame without running destructors. They also ensure that lua_tostring
    // below does not give null.
    luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    bool failed = false;
    try {
        std::string name = lua_tostring(L, 1);
        // A handle keeps the function reachable until the next frame; its stack slot is gone once
        // this call returns.
        LuaFunction callback(LuaRef::FromStack(L, 2));
        Vorn::VornCore::Instance()->StartTask(
            AsyncRequireTask(std::move(name), std::move(callback)));
    } catch (const std::exception& error) {
        // Lua copies the message, so it outlives the exception. The error itself is raised only
        // after the catch block has ended and the native objects are destroyed.
        lua_pushstring(L, error.what());
        failed = true;
    }
    if (failed)
        return lua_error(L);
    return 0;
}

}  // namespace

LuaScriptMgr& LuaScriptMgr::Instance() {
    static LuaScriptMgr* instance = new LuaScriptMgr();  // lives for the process, as the host does
    return *instance;
}

// The list is built on first use, so AddExports also works from another file's static initialiser,
// whatever order those run in.
std::vector<LuaScriptMgr::ExportFunction>& LuaScriptMgr::Exports() {
    static std::vector<ExportFunction> exports;
    return exports;
}

void LuaScriptMgr::AddExports(ExportFunction exports) {
    Exports().push_back(std::move(exports));
}

void LuaScriptMgr::AddSearchPath(std::string pattern) {
    // Reads _bytecode and uses _luaLoader, so Init must set both before it adds the first pattern.
    if (_bytecode) {
        ReplaceAll(pattern, ".lua",
                   IsX64() ? Vorn::VornConstant::LuaByte64Extension
                           : Vorn::VornConstant::LuaByte32Extension);
    }
    _luaLoader->AddSearchPath(pattern);
}

void LuaScriptMgr::Init() {
    // A second state would leave the first one's hub callbacks and handles
    // pointing at a closed interpreter.
    if (_lua)
        throw InvalidOperationException("LuaScriptMgr.Init has run already; Dispose it first.");
    auto setting = Vorn::Core::SettingManager::Get<Vorn::Core::VornSetting>();
    // Both conditions are needed: off the phone platforms scripts are loaded as text even when the
    // setting asks for bytecode.
    _bytecode = IsPhone() && setting->luaEncrypt == Vorn::Core::LuaEncrypt::Bytecode;
    // A registry reference means something only in the state that made it, so a new state starts
    // with none.
    _loaderEnvRef = LUA_NOREF;
    _loaderEnvChanged = false;

    _luaLoader = std::make_shared<LuaLoader>();
    // Text patterns never run bytecode and bytecode patterns never run text.
    _luaLoader->SetMode(_bytecode ? Vorn::Script::Binding::ChunkMode::Binary
                                  : Vorn::Script::Binding::ChunkMode::Text);
    AddSearchPath(BINDING_PATTERN);
    for (const char* pattern : FRAMEWORK_PATTERNS)
        AddSearchPath(pattern);

    _lua = std::make_unique<LuaState>();
    _lua->SetFileService(_luaLoader);
    OpenNativeModules(*_lua);
    // Drops whatever opening the modules left, so the exports start from an empty stack.
    lua_settop(_lua->L(), 0);
    OpenExports(*_lua);
    _lua->SetCoroutineHost(Vorn::VornCore::Instance());
    _lua->Start();

    // These patterns are added after _lua->Start(), so anything that start loads is looked up
    // along the built-in patterns alone. Null and empty entries are skipped.
    if (const auto& paths = setting->GetSearchPaths()) {
        for (std::int32_t i = 0; i < paths->Count(); ++i) {
            const auto& path = paths->Get(i);
            if (path && !path->empty())
                AddSearchPath(*path);
        }
    }
    if (setting->luaConfigPath() && !setting->luaConfigPath()->empty())
        AddSearchPath(*setting->luaConfigPath());
    if (setting->luaThriftPath() && !setting->luaThriftPath()->empty())
        AddSearchPath(*setting->luaThriftPath());
    InstallLoader();
}

void LuaScriptMgr::OpenExports(Vorn::Script::Binding::LuaState& state) {
    Vorn::Script::Binding::OpenEngineScriptExports(state);
    OpenScriptExports(state);
    // The added layers come last and in the order they were added, so they can build on classes
    // registered before them.
    for (const auto& exports : Exports())
        exports(state);
}

// package.loaders becomes the preload lookup and then the framework loader,
// nothing else: the interpreter's own searchers read package.path and
// package.cpath on the host's disk ("./?.lua", the system's Lua folders, .so
// files), which a device does not have, so a game that passed here would fail
// there. loadfile and dofile read through the same file service, and no
// native library is opened from disk.
void LuaScriptMgr::InstallLoader() {
    lua_State* L = _lua->L();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int count = static_cast<int>(lua_objlen(L, -1));
    // Clears from the end so the array never has a hole: with four loaders, slots 4 and 3 go. Slot
    // 1, the preload lookup, stays, and slot 2 is overwritten below.
    for (int i = count; i >= 3; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pushcfunction(L, &LuaLoader::Loader);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pop(L, 1);
    lua_pushcfunction(L, &LuaLoader::LoadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, &LuaLoader::DoFile);
    lua_setglobal(L, "dofile");
}

void LuaScriptMgr::RegisterInternalFunctions() {
    lua_State* L = _lua->L();
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, &SetLoaderEnv);
    lua_setfield(L, -2, "SetLoaderEnv");
    lua_pushcfunction(L, &AsyncRequire);
    lua_setfield(L, -2, "AsyncRequire");
    lua_setglobal(L, "LuaInternalFunction");
}

void LuaScriptMgr::Start() {
    if (!_lua)
        throw InvalidOperationException("LuaScriptMgr.Start before Init");
    // Comes before the start file, so scripts can use LuaInternalFunction from their first line.
    RegisterInternalFunctions();
    DoFile("RequireList");
    if (LuaFunction start = GetLuaFunction("LuaGameAppStart"))
        start.Call();
    // Looked up only after the start file and "LuaGameAppStart" have run, so both may define these
    // functions. A function defined later is not picked up, because these names are not looked up
    // again.
    updateFunction = GetLuaFunction("LuaGameAppUpdate");
    fixedUpdateFunction = GetLuaFunction("LuaGameAppFixedUpdate");
    lateUpdateFunction = GetLuaFunction("LuaGameAppLateUpdate");
    pauseFunction = GetLuaFunction("LuaGameAppPause");
    focusFunction = GetLuaFunction("LuaGameAppFocus");

    auto hub = Vorn::VornCore::Instance();
    hub->RegisterUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnUpdate));
    hub->RegisterLateUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnLateUpdate));
    hub->RegisterFixedUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnFixedUpdate));
    hub->RegisterOnApplicationFocus(
        Vorn::VornCore::FlagCallback(this, &LuaScriptMgr::OnApplicationFocus));
    hub->RegisterOnApplicationPause(
        Vorn::VornCore::FlagCallback(this, &LuaScriptMgr::OnApplicationPause));
    hub->RegisterOnApplicationQuit(
        Vorn::VornCore::Callback(this, &LuaScriptMgr::OnApplicationQuit));
    // Tells Dispose that there are callbacks to remove; after Init alone there are none.
    _registered = true;

    auto looper = hub->sceneObject()->AddComponent<Vorn::Script::Binding::LuaLooper>();
    looper->Bind(*_lua);
    // Kept as a weak reference, so if the component is already gone, Dispose finds nothing to
    // unbind.
    _looper = looper;
}

LuaRef LuaScriptMgr::DoFile(const std::string& fileName) {
    if (!_lua)
        throw InvalidOperationException("LuaScriptMgr.DoFile before Init");
    return _lua->DoFile(fileName);
}

LuaRef LuaScriptMgr::Require(const std::string& moduleName) {
    if (!_lua)
        throw InvalidOperationException("LuaScriptMgr.Require before Init");
    return _lua->Require(moduleName);
}

// Without a state this answers an empty handle, where DoFile and Require throw, so callers need
// only test the result.
LuaFunction LuaScriptMgr::GetLuaFunction(const std::string& functionName) {
    if (!_lua)
        return LuaFunction();
    return _lua->GetFunction(functionName);
}

void LuaScriptMgr::AttachProfiler() {
    // A filled `profiler` handle is the mark of being attached, so a second call does nothing.
    if (profiler || !_lua)
        return;
    profiler = LuaTable(Require("Binding.Profiler"));
    profiler.InvokeMethod("start");
}

void LuaScriptMgr::DetachProfiler() {
    if (!profiler)
        return;
    profiler.InvokeMethod("stop");
    profiler.Reset();
    // Needs the open state. The handle is set only while one exists, and Dispose detaches before
    // it closes the state.
    Vorn::Script::Binding::LuaProfiler::Of(_lua->L()).Clear();
}

void LuaScriptMgr::Call(const LuaFunction& function) {
    if (function)
        function.Call();
}

void LuaScriptMgr::OnUpdate() {
    Call(updateFunction);
}
void LuaScriptMgr::OnLateUpdate() {
    Call(lateUpdateFunction);
}
void LuaScriptMgr::OnFixedUpdate() {
    Call(fixedUpdateFunction);
}

void LuaScriptMgr::OnApplicationFocus(bool focused) {
    if (focusFunction)
        focusFunction.Call(focused);
}

void LuaScriptMgr::OnApplicationPause(bool paused) {
    if (pauseFunction)
        pauseFunction.Call(paused);
}

void LuaScriptMgr::OnApplicationQuit() {
    // Looked up at the moment of quitting, unlike the kept handles, so a definition made at any
    // time before counts. The state stays open; closing it is left to Dispose.
    if (LuaFunction quit = GetLuaFunction("LuaGameAppQuit"))
        quit.Call();
}

void LuaScriptMgr::Dispose() {
    // Goes first, so that no hub callback reaches the scripts while the state is taken down. The
    // callbacks are built from the same object and methods as in Start, which is how the hub can
    // match them.
    if (_registered) {
        auto hub = Vorn::VornCore::Instance();
        hub->UnRegisterUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnUpdate));
        hub->UnRegisterLateUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnLateUpdate));
        hub->UnRegisterFixedUpdate(Vorn::VornCore::Callback(this, &LuaScriptMgr::OnFixedUpdate));
        hub->UnRegisterOnApplicationFocus(
            Vorn::VornCore::FlagCallback(this, &LuaScriptMgr::OnApplicationFocus));
        hub->UnRegisterOnApplicationPause(
            Vorn::VornCore::FlagCallback(this, &LuaScriptMgr::OnApplicationPause));
        hub->UnRegisterOnApplicationQuit(
            Vorn::VornCore::Callback(this, &LuaScriptMgr::OnApplicationQuit));
        _registered = false;
    }
    // A second Dispose, or one before Init, ends here.
    if (!_lua)
        return;
    // Runs while the state is still whole, so the script can use everything it could before.
    if (LuaFunction dispose = GetLuaFunction("LuaGameAppDispose"))
        dispose.Call();
    DetachProfiler();
    // The handles refer to values inside the interpreter, so they are released before it closes.
    updateFunction.Reset();
    fixedUpdateFunction.Reset();
    lateUpdateFunction.Reset();
    pauseFunction.Reset();
    focusFunction.Reset();
    if (auto looper = _looper.lock()) {
        // Unbound before the state closes, so the looper does not keep pointing at it.
        looper->Unbind();
        Engine::Object::DestroyImmediate(looper);
    }
    _lua->Close();
    _lua.reset();
    _loaderEnvRef = LUA_NOREF;
    _loaderEnvChanged = false;
}

}  // namespace Vorn::Framework::Lua
