/*
 * Holds the untemplated half of function binding: reporting errors, owning native callables inside
 * closures and choosing between overloads. Argument checks throw exceptions that carry a stack
 * index; the guard in CallBound catches them and PushNativeError turns that index into a
 * script-style message. An overload set is one closure that tries its match functions in order,
 * then calls the chosen function, which is kept beside it as an upvalue.
 */
#include "binding/Invoke.h"

#include <cstdlib>
#include <string>

#include "base/Exceptions.h"
#include "base/TypeName.h"
#include "binding/LuaState.h"
#include "engine/Debug.h"

namespace Vorn::Script::Binding {

[[noreturn]] void ThrowTypeError(lua_State* L, int index, const std::string& expected) {
    throw ScriptArgumentError(index, expected + " expected, got " + TypeNameAt(L, index));
}

[[noreturn]] void ThrowDestroyed(lua_State*, int index, const ClassInfo* cls) {
    throw ScriptArgumentError(
        index, "the " + cls->name + " has been destroyed but is still being accessed");
}

[[noreturn]] void ThrowClosedState() {
    throw InvalidOperationException("the script state is closed");
}

void Stack<std::exception_ptr>::Push(lua_State* L, const std::exception_ptr& error) {
    if (!error) {
        lua_pushnil(L);
        return;
    }
    Stack<std::string>::Push(L, Engine::Debug::Describe(error));
}

std::exception_ptr Stack<std::exception_ptr>::Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return nullptr;
    return std::make_exception_ptr(ApplicationException(Stack<std::string>::Check(L, index)));
}

std::string ClassName(const ClassInfo& cls) {
    return cls.name.empty() ? Vorn::Demangle(cls.type) : cls.name;
}

// Leaves one closure whose first upvalue is a userdata holding the callable. The metatable with
// the destructor is made once per key and kept in the registry, so closures of one type share it.
// It is attached only after construct has run, so __gc never sees unbuilt memory.
void PushOwnedClosure(lua_State* L, void* key, std::size_t size,
                      void (*construct)(void*, const void*), const void* source, lua_CFunction gc,
                      lua_CFunction call) {
    void* memory = lua_newuserdata(L, size);
    construct(memory, source);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, gc);
        lua_setfield(L, -2, "__gc");
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, call, 1);
}

void PushWhere(lua_State* L) {
    lua_Debug ar;
    // Level 0 is the native function itself, so the search starts at its caller. Native frames
    // such as CallOverload report line -1 and are passed over.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

namespace Detail {

void PushNativeError(lua_State* L, const std::exception& error, const char* name, bool method) {
    // A script error from a nested call already says where it was raised.
    if (const auto* script = dynamic_cast<const LuaException*>(&error)) {
        lua_pushstring(L, script->what());
        return;
    }
    PushWhere(L);
    if (const auto* argument = dynamic_cast<const ScriptArgumentError*>(&error)) {
        int number = argument->Index();
        // With three arguments, index -1 becomes 4 - 1 = 3, because the where-string raises the
        // top to 4.
        if (number < 0)
            number = lua_gettop(L) + number;  // the where-string sits on top
        // Methods are numbered from after the receiver: index 2 is reported as #1, and index 1
        // becomes 0, the bad self case.
        if (method)
            --number;
        if (number <= 0 && method) {
            lua_pushfstring(L, "calling '%s' on bad self (%s)", name, argument->what());
        } else {
            lua_pushfstring(L, "bad argument #%d to '%s' (%s)", number, name, argument->what());
        }
    } else {
        lua_pushstring(L, error.what());
    }
    lua_concat(L, 2);
}

}  // namespace Detail

namespace {

struct OverloadSet {
    int count;
    bool method;
    MatchFunction matches[32];
};

// The first overload that accepts the arguments as they stand, or -1.
int FindOverload(lua_State* L, const OverloadSet& set) {
    for (int i = 0; i < set.count; ++i) {
        if (set.matches[i](L))
            return i;
    }
    return -1;
}

// An explicit nil where an optional parameter may stand means "none": with no
// overload taking the arguments as given, the nil arguments are dropped, the
// fewest first and the leftmost first, until an overload takes what is left
// (LoadAssetAsync(path, nil, fn, param) is the overload without a type). The
// receiver of a method is never dropped. Leaves the stack as the match needs
// it, or as it was when none matches.
int FindOverloadWithoutNils(lua_State* L, const OverloadSet& set) {
    // Subsets double with each nil, so eight keeps the search to 255 of them; later nils stay in
    // place.
    constexpr int MAX_NILS = 8;
    int nils[MAX_NILS];
    int nilCount = 0;
    for (int i = set.method ? 2 : 1; i <= lua_gettop(L) && nilCount < MAX_NILS; ++i) {
        if (lua_isnil(L, i))
            nils[nilCount++] = i;
    }
    for (int dropped = 1; dropped <= nilCount; ++dropped) {
        // Bit 0 is the leftmost nil: with nils at 2 and 4, mask 1 drops 2, mask 2 drops 4, and
        // mask 3 drops both in the next round.
        for (unsigned mask = 1; mask < (1u << nilCount); ++mask) {
            if (__builtin_popcount(mask) != dropped)
                continue;
            // Removes from the right so the indexes still to be used do not shift; the restoring
            // loop goes from the left for the same reason.
            for (int bit = nilCount - 1; bit >= 0; --bit) {
                if (mask & (1u << bit))
                    lua_remove(L, nils[bit]);
            }
            int found = FindOverload(L, set);
            if (found >= 0)
                return found;
            for (int bit = 0; bit < nilCount; ++bit) {
                if (mask & (1u << bit)) {
                    lua_pushnil(L);
                    lua_insert(L, nils[bit]);
                }
            }
        }
    }
    return -1;
}

int CallOverload(lua_State* L) {
    auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    int found = FindOverload(L, *set);
    if (found < 0)
        found = FindOverloadWithoutNils(L, *set);
    if (found >= 0) {
        // Upvalues 1 and 2 are the set and the name, so overload 0 is upvalue 3.
        lua_pushvalue(L, lua_upvalueindex(found + 3));
        lua_insert(L, 1);
        // The call consumes the function and its arguments, so what remains on the stack is
        // exactly the results.
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    int top = lua_gettop(L);
    PushWhere(L);
    lua_pushliteral(L, "no overload of '");
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushliteral(L, "' takes (");
    for (int i = 1; i <= top; ++i) {
        if (i > 1)
            lua_pushliteral(L, ", ");
        if (ObjectBox* box = ToBox(L, i))
            lua_pushstring(L, box->cls->name.c_str());
        else
            lua_pushstring(L, luaL_typename(L, i));
    }
    lua_pushliteral(L, ")");
    lua_concat(L, lua_gettop(L) - top);
    return lua_error(L);
}

}  // namespace

void PushOverloadSet(lua_State* L, const std::string& name, const MatchFunction* matches, int count,
                     bool method) {
    if (count > 32)
        throw ArgumentOutOfRangeException("count", "at most 32 overloads of one function");
    auto* set = static_cast<OverloadSet*>(lua_newuserdata(L, sizeof(OverloadSet)));
    set->count = count;
    set->method = method;
    for (int i = 0; i < count; ++i)
        set->matches[i] = matches[i];
    // With two functions the stack goes from f1 f2 set to set f1 f2, and the name then goes in
    // between: set name f1 f2, the upvalue order CallOverload reads.
    lua_insert(L, -count - 1);
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -count - 1);
    lua_pushcclosure(L, &CallOverload, count + 2);
}

DelegateIdentity ScriptFunctionIdentity(lua_State* L, const void* function) {
    // A coroutine has its own lua_State, so the anchor's state is used to give a function one
    // identity whichever coroutine passes it.
    auto anchor = LuaState::AnchorOf(L);
    return DelegateIdentity::Of(anchor ? anchor->State() : L, function);
}

}  // namespace Vorn::Script::Binding
