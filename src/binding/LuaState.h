#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "binding/LuaRef.h"
#include "binding/StateAnchor.h"

struct lua_State;

namespace Engine {
class Behaviour;
}

namespace Vorn::Script::Binding {

class ModuleBuilder;
class ScriptFileService;

// Which chunk kinds a load accepts: source text, precompiled bytecode, or both.
enum class ChunkMode { Text, Binary, Any };

// One interpreter state with the standard libraries and the binding's own
// base facilities (the "Binding" table, script tasks, the per-frame beats,
// the profiler module). Calls into scripts are protected and carry a
// traceback: a script error comes back as LuaException. Main thread only; the
// handles it gives out may be dropped on any thread.
class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return _L; }
    // The wrapper of a state (or of one of its threads), or null.
    static LuaState* From(lua_State* L);
    static std::shared_ptr<StateAnchor> AnchorOf(lua_State* L);

    // Compiles `bytes` as a chunk named `chunkName` and pushes it. A chunk of a
    // kind `mode` does not accept, or one that does not compile, raises
    // LuaException with the compiler's message.
    void LoadBuffer(std::span<const char> bytes, const std::string& chunkName,
                    ChunkMode mode = ChunkMode::Text);
    // The same onto `L`, which may be one of the state's threads: a loader
    // called by require inside a coroutine must leave the chunk on that
    // coroutine's stack, not on the main one.
    static void LoadChunk(lua_State* L, std::span<const char> bytes, const std::string& chunkName,
                          ChunkMode mode = ChunkMode::Text);
    // Compiles and runs; returns the chunk's first result.
    LuaRef DoString(std::string_view code, const std::string& chunkName = "chunk");
    LuaRef DoBuffer(std::span<const char> bytes, const std::string& chunkName,
                    ChunkMode mode = ChunkMode::Text);
    // Runs the script file the file service finds for `fileName`. A file it
    // cannot find raises "cannot open {0}: No such file or directory" followed by
    // the service's not-found text.
    LuaRef DoFile(const std::string& fileName);
    // Calls the global "require" with `moduleName`; returns its result.
    LuaRef Require(const std::string& moduleName);

    // The function at a global name ("a.b.c" walks tables), or an empty handle.
    // A missing one is logged once per name.
    LuaFunction GetFunction(const std::string& name);
    LuaTable GetTable(const std::string& name);
    LuaRef GetGlobal(const std::string& name);
    template <class T>
    void SetGlobal(const std::string& name, const T& value);
    LuaTable NewTable();

    // Registration of native classes, functions and enums under a module path
    // ("Vorn.Framework.Asset"; empty: the globals).
    ModuleBuilder Module(const std::string& path);

    // The script-file service every file read of the binding goes through.
    ScriptFileService& FileService() const { return *_fileService; }
    void SetFileService(std::shared_ptr<ScriptFileService> service);

    // The behaviour that hosts tasks started by scripts (Binding.StartCoroutine).
    void SetCoroutineHost(std::weak_ptr<Engine::Behaviour> host) {
        _coroutineHost = std::move(host);
    }
    std::shared_ptr<Engine::Behaviour> CoroutineHost() const { return _coroutineHost.lock(); }

    // Whether LuaSocket was opened into this state.
    bool SocketEnabled() const { return _socketEnabled; }
    void SetSocketEnabled(bool enabled) { _socketEnabled = enabled; }

    // Runs the binding's base scripts (the beats and the task helpers).
    void Start();
    bool Started() const { return _started; }

    // A full garbage collection, after releasing handles dropped elsewhere.
    void Collect();
    void ReleasePendingReferences() { _anchor->ReleasePending(); }

    // Closes the state; handles still held then push nil. Also done by the destructor.
    void Close();
    bool IsOpen() const { return _L != nullptr; }

private:
    lua_State* _L;
    std::shared_ptr<StateAnchor> _anchor;
    std::shared_ptr<ScriptFileService> _fileService;
    std::weak_ptr<Engine::Behaviour> _coroutineHost;
    std::set<std::string> _missingLogged;
    bool _socketEnabled = false;
    bool _started = false;
};

}  // namespace Vorn::Script::Binding

#include "binding/Stack.h"

namespace Vorn::Script::Binding {

template <class T>
void LuaState::SetGlobal(const std::string& name, const T& value) {
    PushValue(_L, value);
    lua_setglobal(_L, name.c_str());
}

}  // namespace Vorn::Script::Binding
