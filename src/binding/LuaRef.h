#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/StateAnchor.h"

struct lua_State;

namespace Vorn::Script::Binding {

// A registry reference to one script value, shared by its copies. The last copy
// releases the reference: at once on the main thread, at the main thread's next
// chance from any other, and not at all after the state closed (the handle then
// pushes nil). Copies and destruction are safe on any thread; everything else
// is main thread only.
class LuaRef {
public:
    LuaRef() = default;
    // A reference to the value at `index` (nil makes an empty handle).
    static LuaRef FromStack(lua_State* L, int index);

    // Pushes the value, or nil for an empty handle or a closed state.
    void Push(lua_State* L) const;
    // True while the handle holds a value of an open state.
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    // The main state it belongs to, or null.
    lua_State* State() const;
    // The value's address (functions, tables, userdata): equal for raw-equal values
    // while either handle keeps its value alive.
    const void* Pointer() const { return _holder ? _holder->pointer : nullptr; }
    int Type() const { return _holder ? _holder->type : -1; }
    // Raw equality of the referenced values.
    bool operator==(const LuaRef& other) const;
    void Reset() { _holder.reset(); }

protected:
    struct Holder {
        std::shared_ptr<StateAnchor> anchor;
        int ref;
        int type;
        const void* pointer;
        ~Holder();
    };
    std::shared_ptr<const Holder> _holder;
};

// A handle of a script function. Calls are protected and carry a traceback:
// a script error comes back as LuaException.
class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    explicit LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {}

    // Calls with the arguments and converts the first result to R (void: none).
    // The function sits on the script stack for the whole call and the handle
    // is not touched once it runs, so the call may drop the handle it came
    // through (a handler that replaces itself).
    template <class R = void, class... Args>
    R Invoke(Args&&... args) const;
    template <class... Args>
    void Call(Args&&... args) const {
        Invoke<void>(std::forward<Args>(args)...);
    }

private:
    // Pushes the traceback handler and the function; returns the state (the
    // handler sits at the returned top + 1). Throws when the state is closed.
    lua_State* PushForCall(int& handler) const;
};

// A handle of a script table.
class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    explicit LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {}

    // Raw-free reads and writes (metamethods apply, as in scripts).
    template <class V = LuaRef, class K>
    V Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, const V& value) const;
    // The table's border (#t).
    std::size_t Length() const;
    // Calls the function field `name` with the table itself first (t:name(...)).
    template <class R = void, class... Args>
    R InvokeMethod(const std::string& name, Args&&... args) const;
};

}  // namespace Vorn::Script::Binding
