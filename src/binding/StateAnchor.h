#pragma once

#include <mutex>
#include <thread>
#include <vector>

struct lua_State;

namespace Vorn::Script::Binding {

// What outlives an interpreter state for the handles into it: the state
// pointer while it is open, and the registry references dropped on other
// threads, which the main thread releases at its next chance. Shared by the
// state and every handle it gave out.
class StateAnchor {
public:
    StateAnchor(lua_State* L) : _L(L), _mainThread(std::this_thread::get_id()) {}

    // The open main state, or null once closed. Main thread only.
    lua_State* State() const { return _L; }
    bool OnMainThread() const { return std::this_thread::get_id() == _mainThread; }

    // Releases `ref` now (main thread, state open), later (another thread),
    // or never (the state is gone, and its registry with it). Any thread.
    void Release(int ref);
    // Releases what other threads dropped. Main thread only.
    void ReleasePending();
    // Called by the state as it closes. Main thread only.
    void Close();

    // Registry reference of the traceback handler every protected call uses.
    int HandlerRef() const { return _handlerRef; }
    void SetHandlerRef(int ref) { _handlerRef = ref; }
    // Registry reference of the table of pushed objects' userdata, once made.
    int PushCacheRef() const { return _pushCacheRef; }
    void SetPushCacheRef(int ref) { _pushCacheRef = ref; }

private:
    lua_State* _L;
    std::thread::id _mainThread;
    std::mutex _pendingMutex;  // guards _pending and _closed for other threads
    std::vector<int> _pending;
    bool _closed = false;
    int _handlerRef = -2;  // LUA_NOREF
    int _pushCacheRef = -2;
};

}  // namespace Vorn::Script::Binding
