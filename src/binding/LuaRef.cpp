/*
 * Keeps script values alive from native code through registry references, and pushes them back
 * when needed. Each Holder carries the state's anchor, so a handle can tell whether its state is
 * still open before it touches the interpreter.
 */
#include "binding/LuaRef.h"

#include <lua.hpp>

#include "binding/LuaState.h"
#include "binding/Stack.h"

namespace Vorn::Script::Binding {

LuaRef::Holder::~Holder() {
    anchor->Release(ref);
}

LuaRef LuaRef::FromStack(lua_State* L, int index) {
    LuaRef handle;
    int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE)
        return handle;
    const void* pointer = lua_topointer(L, index);
    // luaL_ref pops what it stores, so a copy is given and the caller's stack stays as it was.
    lua_pushvalue(L, index);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // Built in place: a temporary Holder would release the reference as it dies.
    handle._holder =
        std::shared_ptr<const Holder>(new Holder{LuaState::AnchorOf(L), ref, type, pointer});
    return handle;
}

void LuaRef::Push(lua_State* L) const {
    if (!IsValid()) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, _holder->ref);
}

bool LuaRef::IsValid() const {
    return _holder && _holder->anchor->State() != nullptr;
}

lua_State* LuaRef::State() const {
    return _holder ? _holder->anchor->State() : nullptr;
}

// Two empty handles are equal; distinct holders of a closed state are not, since their values can
// no longer be compared.
bool LuaRef::operator==(const LuaRef& other) const {
    if (!_holder || !other._holder)
        return !_holder && !other._holder;
    if (_holder == other._holder)
        return true;
    lua_State* L = State();
    if (!L || L != other.State())
        return false;
    Push(L);
    other.Push(L);
    bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

lua_State* LuaFunction::PushForCall(int& handler) const {
    lua_State* L = _holder ? _holder->anchor->State() : nullptr;
    if (!L)
        ThrowClosedState();
    // The handler must lie below the function: with 3 values on the stack it takes index 4 and the
    // function 5.
    handler = lua_gettop(L) + 1;
    int handlerRef = _holder->anchor->HandlerRef();
    if (handlerRef >= 0)
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    else
        PushErrorHandler(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _holder->ref);
    return L;
}

std::size_t LuaTable::Length() const {
    lua_State* L = State();
    if (!L)
        return 0;
    Push(L);
    std::size_t length = lua_objlen(L, -1);
    lua_pop(L, 1);
    return length;
}

}  // namespace Vorn::Script::Binding
