/*
 * Splits the release of registry references by thread: the main thread unrefs at once, others
 * queue theirs under the mutex until ReleasePending.
 */
#include "binding/StateAnchor.h"

#include <lua.hpp>

namespace Vorn::Script::Binding {

void StateAnchor::Release(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL)
        return;
    if (OnMainThread()) {
        if (_L)
            luaL_unref(_L, LUA_REGISTRYINDEX, ref);
        return;
    }
    std::lock_guard lock(_pendingMutex);
    if (!_closed)
        _pending.push_back(ref);
}

void StateAnchor::ReleasePending() {
    std::vector<int> pending;
    {
        std::lock_guard lock(_pendingMutex);
        if (_pending.empty())
            return;
        // Swapped out so that the unrefs run after the mutex is released and other threads' drops
        // need not wait for them.
        pending.swap(_pending);
    }
    if (!_L)
        return;
    for (int ref : pending)
        luaL_unref(_L, LUA_REGISTRYINDEX, ref);
}

void StateAnchor::Close() {
    std::lock_guard lock(_pendingMutex);
    _closed = true;
    _pending.clear();
    _L = nullptr;
}

}  // namespace Vorn::Script::Binding
