/*
 * Runs a Lua function as a coroutine of the engine. The function and its arguments move to a Lua
 * thread of their own, and a native coroutine on the state's host resumes that thread, turns what
 * it yields into a wait, awaits it and resumes again. The loop ends when the Lua function returns
 * or fails. The task record is shared by pointer, and its registry reference keeps the thread from
 * being collected between resumes.
 */
#include "binding/ScriptTask.h"

#include <lua.hpp>

#include <memory>
#include <string>

#include "binding/LuaState.h"
#include "binding/Registration.h"
#include "engine/Behaviour.h"
#include "engine/Debug.h"

namespace Vorn::Script::Binding {

namespace {

// One script task: its Lua thread, kept alive by the registry reference.
struct ScriptTask {
    LuaRef thread;
    // Points into the thread held by the reference above, so it may be used only while that
    // reference is valid.
    lua_State* co;
    int startArgs;
};

struct WaitRequest {
    enum Kind { Done, NextFrame, Seconds, Realtime, Object } kind = Done;
    float seconds = 0;
    std::shared_ptr<Engine::IWaitObject> object;
};

// Resumes the thread once and reads its yield: yield(0.5) asks for 0.5 seconds, yield("realtime",
// 2) for 2 real seconds, and yield() or an unknown word for the next frame. The nargs arguments
// must already be on the thread's stack, above the function on the first call.
WaitRequest Resume(ScriptTask& task, int nargs) {
    if (!task.thread.IsValid())
        return {};
    lua_State* co = task.co;
    int status = lua_resume(co, nargs);
    WaitRequest wait;
    if (status == LUA_YIELD) {
        wait.kind = WaitRequest::NextFrame;
        int count = lua_gettop(co);
        if (count >= 1 && lua_type(co, 1) == LUA_TSTRING && count >= 2 && lua_isnumber(co, 2)) {
            std::string kind = lua_tostring(co, 1);
            if (kind == "seconds" || kind == "realtime") {
                wait.kind = kind == "seconds" ? WaitRequest::Seconds : WaitRequest::Realtime;
                wait.seconds = static_cast<float>(lua_tonumber(co, 2));
            }
        } else if (count >= 1 && lua_type(co, 1) == LUA_TNUMBER) {
            wait.kind = WaitRequest::Seconds;
            wait.seconds = static_cast<float>(lua_tonumber(co, 1));
        } else if (count >= 1 && Stack<std::shared_ptr<Engine::IWaitObject>>::Is(co, 1) &&
                   !lua_isnil(co, 1)) {
            // Is accepts nil, hence the extra test above; Check gives null for a destroyed object,
            // which leaves the wait at the next frame.
            wait.object = Stack<std::shared_ptr<Engine::IWaitObject>>::Check(co, 1);
            if (wait.object)
                wait.kind = WaitRequest::Object;
        }
        // Drops the yielded values, so that the next resume, made with no arguments, starts from
        // an empty stack.
        lua_settop(co, 0);
        return wait;
    }
    if (status != 0) {
        const char* message = lua_tostring(co, -1);
        // A failed thread keeps its call frames, so the traceback can still be read from it here.
        luaL_traceback(co, co, message ? message : "(error object is not a string)", 0);
        Engine::Debug::LogUncaughtError(std::string("script task failed: ") + lua_tostring(co, -1));
        lua_settop(co, 0);
    }
    // Both a normal end and an error come here; once the reference is released, a further Resume
    // returns Done at once.
    task.thread.Reset();
    return {};
}

Engine::Coroutine RunTask(std::shared_ptr<ScriptTask> task) {
    int nargs = task->startArgs;
    while (true) {
        WaitRequest wait = Resume(*task, nargs);
        nargs = 0;
        switch (wait.kind) {
            case WaitRequest::Done:
                co_return;
            case WaitRequest::NextFrame:
                co_await Engine::NextFrame{};
                break;
            case WaitRequest::Seconds:
                co_await Engine::WaitForSeconds{wait.seconds};
                break;
            case WaitRequest::Realtime:
                co_await Engine::WaitForSecondsRealtime{wait.seconds};
                break;
            case WaitRequest::Object:
                co_await std::move(wait.object);
                break;
        }
    }
}

void StartTask(lua_State* L, lua_State* co, int nargs) {
    LuaState* state = LuaState::From(L);
    auto host = state ? state->CoroutineHost() : nullptr;
    if (!host || host->IsDestroyed())
        throw InvalidOperationException("no behaviour hosts script tasks");
    auto task = std::make_shared<ScriptTask>(ScriptTask{LuaRef::FromStack(L, 1), co, nargs});
    Engine::CoroutineHandle handle = host->StartCoroutine(RunTask(task));
    PushValue(L, handle);
}

// Binding.StartCoroutine(fn, ...) -> TaskHandle. The Lua work comes first and
// the native part runs guarded, so an error is raised with no native frame live.
int StartCoroutine(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    int nargs = lua_gettop(L) - 1;
    lua_State* co = lua_newthread(L);
    // For StartCoroutine(f, 10, 20) nargs is 2: the new thread goes below f, then three values
    // move onto it, which leaves the thread at index 1, where StartTask looks for it.
    lua_insert(L, 1);
    lua_xmove(L, co, nargs + 1);
    bool failed = false;
    try {
        StartTask(L, co, nargs);
    } catch (const std::exception& error) {
        PushWhere(L);
        lua_pushstring(L, error.what());
        lua_concat(L, 2);
        failed = true;
    }
    if (failed)
        return lua_error(L);
    return 1;
}

}  // namespace

void OpenScriptTasks(LuaState& state) {
    state.Module("Binding")
        .Class<Engine::IWaitObject>("WaitObject")
        .Method("keepWaiting", &Engine::IWaitObject::keepWaiting)
        .End()
        .Class<Engine::CoroutineHandle>("TaskHandle")
        .Method("IsDone", &Engine::CoroutineHandle::IsDone)
        .Method("Stop", &Engine::CoroutineHandle::Stop)
        .Equality()
        .End()
        .Function("StopCoroutine", [](const std::optional<Engine::CoroutineHandle>& handle) {
            if (handle)
                handle->Stop();
        });
    lua_State* L = state.L();
    lua_getglobal(L, "Binding");
    lua_pushcfunction(L, &StartCoroutine);
    lua_setfield(L, -2, "StartCoroutine");
    lua_pop(L, 1);
}

}  // namespace Vorn::Script::Binding
