/*
 * Creates a script interpreter, loads and runs chunks in it, and looks up its globals. The
 * constructor stores the wrapper and the shared anchor in the registry, where From and AnchorOf
 * find them from any coroutine, as all threads of a state share one registry. Chunks run through
 * ProtectedCall, which puts the Traceback handler under the function; a failure becomes text with
 * a traceback, and ThrowScriptError splits that into a LuaException. Start runs the base scripts,
 * and Close tells the anchor before the interpreter goes.
 */
#include "binding/LuaState.h"

#include <lua.hpp>

#include "binding/BaseScripts.h"
#include "binding/LuaProfiler.h"
#include "binding/Registration.h"
#include "binding/ScriptFileService.h"
#include "binding/ScriptTask.h"
#include "engine/Debug.h"

namespace Vorn::Script::Binding {

namespace {

// Registry keys: the wrapper and the anchor of a state.
char g_stateKey;
char g_anchorKey;
char g_tracebackKey;

const char TRACEBACK_MARK[] = "\nstack traceback:";

// Message handler of protected calls: turns any error value into text and appends the stack. A
// table without a usable __tostring becomes "(error object is a table value)".
int Traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
            lua_replace(L, 1);
        } else {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
            lua_replace(L, 1);
        }
    }
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

// Splits "message\nstack traceback:..." at the last traceback: an error that
// passed through native code carries the inner one inside its message.
LuaException MakeException(const std::string& text) {
    std::size_t mark = text.rfind(TRACEBACK_MARK);
    if (mark == std::string::npos)
        return LuaException(text, "");
    // The +1 skips the newline: "boom\nstack traceback:..." gives "boom" and "stack
    // traceback:...".
    return LuaException(text.substr(0, mark), text.substr(mark + 1));
}

int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    // A nil or missing argument has already counted as null; here a native object that is no
    // longer alive does too, while a value that is no native object gives false.
    ObjectBox* box = ToBox(L, 1);
    lua_pushboolean(L, box && !box->IsAlive());
    return 1;
}

int TypeNameOf(lua_State* L) {
    if (ObjectBox* box = ToBox(L, 1))
        lua_pushstring(L, box->cls->name.c_str());
    else
        lua_pushstring(L, luaL_typename(L, 1));
    return 1;
}

// Replaces the value at `index` by its text, so the returned pointer stays valid as long as that
// slot holds the string.
const char* ToDisplayString(lua_State* L, int index, std::size_t* size) {
    if (!luaL_callmeta(L, index, "__tostring")) {
        switch (lua_type(L, index)) {
            case LUA_TNUMBER:
            case LUA_TSTRING:
                lua_pushvalue(L, index);
                break;
            case LUA_TBOOLEAN:
                lua_pushstring(L, lua_toboolean(L, index) ? "true" : "false");
                break;
            case LUA_TNIL:
            case LUA_TNONE:
                lua_pushliteral(L, "nil");
                break;
            default:
                lua_pushfstring(L, "%s: %p", luaL_typename(L, index), lua_topointer(L, index));
                break;
        }
    }
    lua_replace(L, index);
    return lua_tolstring(L, index, size);
}

int LogFromScript(lua_State* L, Engine::LogType type) {
    std::size_t size = 0;
    const char* text = ToDisplayString(L, 1, &size);
    std::string_view message(text, size);
    switch (type) {
        case Engine::LogType::Warning:
            Engine::Debug::LogWarning(message);
            break;
        case Engine::LogType::Error:
            Engine::Debug::LogError(message);
            break;
        default:
            Engine::Debug::Log(message);
            break;
    }
    return 0;
}

}  // namespace

// Leaves exactly one value, the handler, on the stack. The function is made once and then shared
// through the registry.
void PushErrorHandler(lua_State* L) {
    lua_pushlightuserdata(L, &g_tracebackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &Traceback);
    lua_pushlightuserdata(L, &g_tracebackKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// For callers that already placed a handler, as PushForCall does. The handler stays on the stack
// after the call, so removing it is up to the caller.
void CallWithHandler(lua_State* L, int handler, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, handler) != 0)
        ThrowScriptError(L);
}

void ProtectedCall(lua_State* L, int nargs, int nresults) {
    // The index of the function. With 5 values and 2 arguments it is 3; the handler is inserted
    // there, the function moves to 4, and the results later start at 4 until the handler is
    // removed.
    int base = lua_gettop(L) - nargs;
    PushErrorHandler(L);
    lua_insert(L, base);
    int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status != 0)
        ThrowScriptError(L);
}

void ThrowScriptError(lua_State* L) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // Copied before the pop, after which the interpreter may free the string; the size keeps
    // embedded zeros.
    std::string message = text ? std::string(text, size) : std::string("(no error message)");
    lua_pop(L, 1);
    throw MakeException(message);
}

namespace {

// print(...) as the standard one joins its arguments, into the engine log, so
// that what scripts print reaches every sink (the console, a run's trace).
int PrintToLog(lua_State* L) {
    int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    std::string line;
    for (int i = 1; i <= count; ++i) {
        // The global tostring sits at count + 1, just above the arguments. It is looked up at each
        // print, so a script's replacement of it applies here as well.
        lua_pushvalue(L, count + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            line += '\t';
        line.append(text, length);
        lua_pop(L, 1);
    }
    Engine::Debug::Log(line);
    return 0;
}

}  // namespace

LuaState::LuaState() : _L(luaL_newstate()) {
    if (!_L)
        throw InvalidOperationException("cannot make a script state: out of memory");
    _anchor = std::make_shared<StateAnchor>(_L);
    _fileService = std::make_shared<ScriptFileService>();
    luaL_openlibs(_L);
    lua_pushcfunction(_L, &PrintToLog);
    lua_setglobal(_L, "print");
    PushErrorHandler(_L);
    // luaL_ref pops the handler and gives it a number, with which PushForCall fetches it without
    // the key lookup.
    _anchor->SetHandlerRef(luaL_ref(_L, LUA_REGISTRYINDEX));

    lua_pushlightuserdata(_L, &g_stateKey);
    lua_pushlightuserdata(_L, this);
    lua_rawset(_L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(_L, &g_anchorKey);
    auto* anchorHolder = static_cast<std::shared_ptr<StateAnchor>*>(
        lua_newuserdata(_L, sizeof(std::shared_ptr<StateAnchor>)));
    // The registry owns a share of the anchor. It is built in raw userdata memory, which the
    // interpreter frees without running destructors, so the __gc below ends it by hand.
    new (anchorHolder) std::shared_ptr<StateAnchor>(_anchor);
    lua_createtable(_L, 0, 1);
    lua_pushcfunction(_L, [](lua_State* L) {
        static_cast<std::shared_ptr<StateAnchor>*>(lua_touserdata(L, 1))->~shared_ptr();
        return 0;
    });
    lua_setfield(_L, -2, "__gc");
    lua_setmetatable(_L, -2);
    lua_rawset(_L, LUA_REGISTRYINDEX);

    lua_newtable(_L);
    lua_pushcfunction(_L, &IsNull);
    lua_setfield(_L, -2, "IsNull");
    lua_pushcfunction(_L, &TypeNameOf);
    lua_setfield(_L, -2, "TypeName");
    lua_pushcfunction(_L, [](lua_State* L) { return LogFromScript(L, Engine::LogType::Log); });
    lua_setfield(_L, -2, "Log");
    lua_pushcfunction(_L, [](lua_State* L) { return LogFromScript(L, Engine::LogType::Warning); });
    lua_setfield(_L, -2, "LogWarning");
    lua_pushcfunction(_L, [](lua_State* L) { return LogFromScript(L, Engine::LogType::Error); });
    lua_setfield(_L, -2, "LogError");
    lua_setglobal(_L, "Binding");

    OpenScriptTasks(*this);
    OpenProfiler(*this);
    PreloadBaseScripts(_L);
    lua_settop(_L, 0);
}

LuaState::~LuaState() {
    Close();
}

void LuaState::Close() {
    if (!_L)
        return;
    lua_State* L = _L;
    ForgetPushCaches();
    // The anchor is closed while the interpreter still exists; handles that die during lua_close,
    // or later, then see a closed state.
    _anchor->Close();
    _L = nullptr;
    lua_close(L);
}

LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, &g_stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

std::shared_ptr<StateAnchor> LuaState::AnchorOf(lua_State* L) {
    lua_pushlightuserdata(L, &g_anchorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* holder = static_cast<std::shared_ptr<StateAnchor>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (holder)
        return *holder;
    // A state not made by LuaState (a benchmark's raw one): handles still work,
    // released at once on whichever thread drops them last.
    return std::make_shared<StateAnchor>(L);
}

void LuaState::LoadBuffer(std::span<const char> bytes, const std::string& chunkName,
                          ChunkMode mode) {
    LoadChunk(_L, bytes, chunkName, mode);
}

void LuaState::LoadChunk(lua_State* L, std::span<const char> bytes, const std::string& chunkName,
                         ChunkMode mode) {
    const char* modeText = mode == ChunkMode::Text ? "t" : mode == ChunkMode::Binary ? "b" : "bt";
    int status = luaL_loadbufferx(L, bytes.data(), bytes.size(), chunkName.c_str(), modeText);
    if (status != 0) {
        // No traceback is given, as nothing has run yet; the message is copied before it leaves
        // the stack.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load chunk";
        lua_pop(L, 1);
        throw LuaException(message, "");
    }
}

LuaRef LuaState::DoBuffer(std::span<const char> bytes, const std::string& chunkName,
                          ChunkMode mode) {
    StackGuard guard(_L);
    LoadBuffer(bytes, chunkName, mode);
    ProtectedCall(_L, 0, 1);
    // The handle takes its own registry reference before the guard ends. A chunk that returns
    // nothing yields nil here, and so an empty handle.
    return LuaRef::FromStack(_L, -1);
}

LuaRef LuaState::DoString(std::string_view code, const std::string& chunkName) {
    return DoBuffer(std::span<const char>(code.data(), code.size()), chunkName, ChunkMode::Text);
}

LuaRef LuaState::DoFile(const std::string& fileName) {
    auto bytes = _fileService->ReadFile(fileName);
    if (!bytes) {
        throw LuaException("cannot open " + fileName + ": No such file or directory" +
                               _fileService->NotFoundText(fileName),
                           "");
    }
    // The @ marks the chunk name as a file, so messages read like "main.lua:3:" instead of quoting
    // source text.
    return DoBuffer(*bytes, "@" + fileName, _fileService->Mode());
}

LuaRef LuaState::Require(const std::string& moduleName) {
    StackGuard guard(_L);
    lua_getglobal(_L, "require");
    lua_pushlstring(_L, moduleName.data(), moduleName.size());
    ProtectedCall(_L, 1, 1);
    return LuaRef::FromStack(_L, -1);
}

LuaRef LuaState::GetGlobal(const std::string& name) {
    StackGuard guard(_L);
    lua_pushvalue(_L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        // For "a.b" the first turn reads "a" and moves start to 2; the second finds no dot, reads
        // "b" and ends. A step that is not a table gives an empty handle.
        std::size_t dot = name.find('.', start);
        std::string part =
            name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!lua_istable(_L, -1))
            return LuaRef();
        lua_getfield(_L, -1, part.c_str());
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return LuaRef::FromStack(_L, -1);
}

LuaFunction LuaState::GetFunction(const std::string& name) {
    LuaRef value = GetGlobal(name);
    if (value.Type() == LUA_TFUNCTION)
        return LuaFunction(std::move(value));
    // insert reports true only for a new name, which limits the log to one line each.
    if (_missingLogged.insert(name).second)
        Engine::Debug::LogWarning("Lua function " + name + " not exists");
    return LuaFunction();
}

LuaTable LuaState::GetTable(const std::string& name) {
    LuaRef value = GetGlobal(name);
    return value.Type() == LUA_TTABLE ? LuaTable(std::move(value)) : LuaTable();
}

LuaTable LuaState::NewTable() {
    lua_newtable(_L);
    LuaTable table(LuaRef::FromStack(_L, -1));
    lua_pop(_L, 1);
    return table;
}

ModuleBuilder LuaState::Module(const std::string& path) {
    return ModuleBuilder(_L, path);
}

void LuaState::SetFileService(std::shared_ptr<ScriptFileService> service) {
    // Null brings back the default service, so FileService() always has one to return.
    _fileService = service ? std::move(service) : std::make_shared<ScriptFileService>();
}

void LuaState::Start() {
    if (_started)
        return;
    for (const char* name : BaseScriptNames())
        Require(name);
    // Set last: when a base script throws, the state stays not started and a later Start goes
    // through the list again.
    _started = true;
}

void LuaState::Collect() {
    // Released first, so values that only those handles kept alive go in this same collection.
    _anchor->ReleasePending();
    lua_gc(_L, LUA_GCCOLLECT, 0);
}

}  // namespace Vorn::Script::Binding
