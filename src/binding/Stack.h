/*
 * Moves values between C++ and the Lua stack, with the conversion picked at compile time from the
 * C++ type. Arguments enter through Arg, which decides between a reference into the boxed object,
 * a pointer and a value, and results leave through PushResult; both rest on Stack, whose container
 * forms call the Stack of their element. Objects held by shared pointer keep one identity in Lua,
 * while other registered classes cross as copies. The templates at the end use the same
 * conversions the other way round, to call script functions and to read and write script tables,
 * and a StackGuard restores the stack on return or exception.
 */
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/Delegate.h"
#include "base/TypeName.h"
#include "binding/ByteString.h"
#include "binding/ClassInfo.h"
#include "binding/LuaException.h"
#include "binding/LuaRef.h"

namespace Vorn::Script::Binding {

// Conversions between C++ values and the Lua stack. Every Stack<T> has
//   Push(L, value)   pushes one value;
//   Check(L, index)  reads one value or throws ScriptArgumentError;
//   Is(L, index)     whether Check would accept it (overloads are chosen by it).
// The primary template serves registered classes; the specialisations below
// serve numbers, strings, handles, callbacks and containers. Main thread only.
template <class T, class Enable = void>
struct Stack;

// Several Check functions below end with this call and have no return after it, so it must never
// come back.
[[noreturn]] void ThrowTypeError(lua_State* L, int index, const std::string& expected);
[[noreturn]] void ThrowClosedState();
// Pushes "chunk:line: " of the innermost script function on the call stack
// (bound functions are often called through the binding's own C functions).
void PushWhere(lua_State* L);
[[noreturn]] void ThrowDestroyed(lua_State* L, int index, const ClassInfo* cls);
// The class's script name, or its C++ name while it is unregistered.
std::string ClassName(const ClassInfo& cls);
// Pushes the function that wraps a native callable kept in a userdata with `gc`
// as its finaliser and `call` as the closure.
void PushOwnedClosure(lua_State* L, void* key, std::size_t size,
                      void (*construct)(void*, const void*), const void* source, lua_CFunction gc,
                      lua_CFunction call);

namespace Detail {

// Selects how a registered class is pushed: with shared_from_this() the existing instance is
// shared, without it the value is copied.
template <class T>
concept SharedFromThis = requires(T& t) {
    t.shared_from_this();
};

// Only the primary Stack template has the marker, so std::string, containers and other specialised
// types do not match. Arg relies on this to know which types live in a box and can be bound by
// reference.
template <class T>
concept BoundClass = requires {
    Stack<T>::BOUND_CLASS;
};

template <class T>
std::shared_ptr<void> ToVoid(const std::shared_ptr<T>& p) {
    // The aliasing constructor shares ownership with p and stores the same address with const
    // removed.
    return std::shared_ptr<void>(p, const_cast<std::remove_cv_t<T>*>(p.get()));
}

// The native instance of class T at `index`, or null for nil and dead objects;
// other values fail with a type error.
template <class T>
T* ObjectAt(lua_State* L, int index, bool deadIsNull, std::shared_ptr<void>* hold = nullptr) {
    // Callers choose what a destroyed object means: references pass deadIsNull as false and get an
    // error, while pointers and shared pointers pass true and get null. With `hold` the caller
    // also receives a share in the ownership, which keeps the object alive after the Lua value is
    // gone.
    ObjectBox* box = ToBox(L, index);
    if (!box) {
        if (lua_isnoneornil(L, index))
            return nullptr;
        ThrowTypeError(L, index, ClassName(ClassOf<T>()));
    }
    // The cast comes before the test for life, so an object of an unrelated class is a type error
    // even when it is destroyed. The result may differ from the boxed address, so use it and not
    // box->object.
    void* cast = box->cls->CastTo(box->object.get(), &ClassOf<T>());
    if (!cast)
        ThrowTypeError(L, index, ClassName(ClassOf<T>()));
    if (!box->IsAlive()) {
        if (deadIsNull)
            return nullptr;
        ThrowDestroyed(L, index, box->cls);
    }
    if (hold)
        *hold = box->object;
    return static_cast<T*>(cast);
}

}  // namespace Detail

// Registered classes. Objects that share themselves (engine objects) are pushed
// as the same shared instance; any other class by value, as a copy.
template <class T, class Enable>
struct Stack {
    static constexpr bool BOUND_CLASS = true;

    // A class with std::enable_shared_from_this must already be owned by a shared_ptr here,
    // otherwise shared_from_this() throws std::bad_weak_ptr.
    static void Push(lua_State* L, const T& value) {
        if constexpr (Detail::SharedFromThis<T>) {
            Stack<std::shared_ptr<T>>::Push(
                L, std::static_pointer_cast<T>(const_cast<T&>(value).shared_from_this()));
        } else {
            auto copy = std::make_shared<T>(value);
            // Taken before the move below empties `copy`. Each push makes a new copy with its own
            // address, so changes made by a script do not reach the native original.
            const void* identity = copy.get();
            PushObject(L, &ClassOf<T>(), std::move(copy), identity, false);
        }
    }
    // Gives the boxed object itself, not a copy, so writes through it are seen by scripts. Nil
    // ends in a type error and a destroyed object in ThrowDestroyed; the result is therefore never
    // null.
    static T& Ref(lua_State* L, int index) {
        T* object = Detail::ObjectAt<T>(L, index, false);
        if (!object)
            ThrowTypeError(L, index, ClassName(ClassOf<T>()));
        return *object;
    }
    // Exists only for copyable classes; others can still be taken by reference or pointer, which
    // do not copy.
    static T Check(lua_State* L, int index) requires std::is_copy_constructible_v<T> {
        return Ref(L, index);
    }
    static bool Is(lua_State* L, int index) {
        ObjectBox* box = ToBox(L, index);
        // Looks at the class alone. A destroyed object still matches its overload, and reading it
        // then reports that it is destroyed.
        return box && box->cls->DerivesFrom(&ClassOf<T>());
    }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    using Plain = std::remove_cv_t<T>;
    // An object already known to the state is pushed again as the same Lua value. Otherwise the
    // box gets the most derived registered class that can be found, so a script sees the members
    // of the real type even when the C++ side holds a base pointer.
    static void Push(lua_State* L, const std::shared_ptr<T>& value) {
        if (!value) {
            lua_pushnil(L);
            return;
        }
        const ClassInfo* cls = &ClassOf<Plain>();
        void* object = const_cast<Plain*>(value.get());
        const void* identity = object;
        if constexpr (std::is_polymorphic_v<Plain>) {
            // The cast to void gives the start of the whole object. If a base lies 16 bytes into
            // an object at 1000, the base pointer is 1016 but the identity is still 1000, so
            // pushes through different bases meet in one cache entry.
            identity = dynamic_cast<const void*>(value.get());
            if (PushCachedObject(L, identity, typeid(*value)))
                return;
            if (typeid(*value) != typeid(Plain)) {
                const ClassInfo* dynamic = FindClass(typeid(*value));
                if (dynamic && IsRegistered(L, dynamic)) {
                    cls = dynamic;
                    // The class now describes the whole object, so the stored pointer must be its
                    // start and no longer the Plain part. In the other branch the class is refined
                    // from Plain and the pointer stays as it was.
                    object = const_cast<void*>(identity);
                } else {
                    cls = RefineClass(L, cls, object);
                }
            }
        } else if (PushCachedObject(L, identity, typeid(Plain))) {
            return;
        }
        // Shares ownership with `value` but points at the address that fits `cls`; the two must
        // change together, since later casts start from this pointer.
        PushObject(L, cls, std::shared_ptr<void>(value, object), identity, true);
    }
    // Nil and destroyed objects both give a null pointer, so a function taking a shared_ptr has to
    // expect null.
    static std::shared_ptr<T> Check(lua_State* L, int index) {
        std::shared_ptr<void> hold;
        T* object = Detail::ObjectAt<Plain>(L, index, true, &hold);
        if (!object)
            return nullptr;
        // Owns through `hold` and points at the cast object, so the count stays shared with the
        // box.
        return std::shared_ptr<T>(hold, object);
    }
    static bool Is(lua_State* L, int index) {
        return lua_isnoneornil(L, index) || Stack<Plain>::Is(L, index);
    }
};

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
    // nil reads as false, as scripts expect of optional flags.
    static bool Check(lua_State* L, int index) {
        // Only real booleans and nil pass. The number 0 or a string is a type error, although Lua
        // itself would treat both as true.
        if (lua_isboolean(L, index) || lua_isnoneornil(L, index))
            return lua_toboolean(L, index) != 0;
        ThrowTypeError(L, index, "boolean");
    }
    static bool Is(lua_State* L, int index) {
        return lua_isboolean(L, index) || lua_isnoneornil(L, index);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    // Lua numbers are doubles here, so 64-bit integers beyond 2^53 may be rounded.
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Check(lua_State* L, int index) {
        // Tests the exact type, so the string "5" is refused even though Lua could convert it.
        if (lua_type(L, index) != LUA_TNUMBER)
            ThrowTypeError(L, index, "number");
        lua_Number n = lua_tonumber(L, index);
        if constexpr (std::is_integral_v<T>) {
            // A fraction inside the range is cut toward zero, so 3.7 reads as 3 for an int.
            if (Fits(n))
                return static_cast<T>(n);
            // Negative numbers for unsigned parameters wrap, as colours and masks are written.
            if (Wraps(n))
                return static_cast<T>(static_cast<std::int64_t>(n));
            // Reached by values out of range, by infinities and by NaN, for which every comparison
            // in Fits and Wraps is false.
            throw ScriptArgumentError(index, "number has no integer representation");
        } else {
            return static_cast<T>(n);
        }
    }
    static bool Is(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TNUMBER)
            return false;
        if constexpr (std::is_integral_v<T>) {
            lua_Number n = lua_tonumber(L, index);
            return Fits(n) || Wraps(n);
        }
        return true;
    }

private:
    // For std::uint8_t, 255 / 2 + 1 is 128 and doubled 256, so the accepted range runs from 0 up
    // to but not including 256. The strict upper bound avoids comparing with max(), which a double
    // cannot hold exactly for 64-bit types.
    static bool Fits(lua_Number n) {
        // max()+1 is a power of two, exact as a double even for 64-bit types.
        constexpr lua_Number maxPlusOne =
            2.0 * static_cast<lua_Number>(std::numeric_limits<T>::max() / 2 + 1);
        constexpr lua_Number min = static_cast<lua_Number>(std::numeric_limits<T>::min());
        return n >= min && n < maxPlusOne;
    }
    // Allows negatives down to half the unsigned range: for std::uint8_t the limit is -127 - 1 =
    // -128, so -1 becomes 255 and -200 is refused. The limit also keeps the value inside
    // std::int64_t, through which Check converts because casting a negative double straight to an
    // unsigned type is undefined.
    static bool Wraps(lua_Number n) {
        if constexpr (std::is_signed_v<T>)
            return false;
        else
            return n < 0 && n >= -static_cast<lua_Number>(std::numeric_limits<T>::max() / 2) - 1;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Underlying = std::underlying_type_t<T>;
    static void Push(lua_State* L, T value) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<Underlying>(value)));
    }
    static T Check(lua_State* L, int index) {
        // The range is that of the underlying type; whether the number names an enumerator is not
        // checked.
        return static_cast<T>(Stack<Underlying>::Check(L, index));
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
    }
    static std::string Check(lua_State* L, int index) {
        std::size_t size = 0;
        // Numbers are accepted too, but Is matches strings only, so a number does not select a
        // string overload. For a number lua_tolstring turns the stack slot itself into a string:
        // after reading 5 the slot holds "5".
        const char* text = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
                               ? lua_tolstring(L, index, &size)
                               : nullptr;
        if (!text)
            ThrowTypeError(L, index, "string");
        // Built from the length, so zero bytes inside the text survive.
        return std::string(text, size);
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// Valid while the value stays on the stack, that is for the bound call.
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view value) {
        lua_pushlstring(L, value.data(), value.size());
    }
    static std::string_view Check(lua_State* L, int index) {
        // Unlike std::string, a number is refused here, so the slot is never converted in place.
        if (lua_type(L, index) != LUA_TSTRING)
            ThrowTypeError(L, index, "string");
        std::size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        return {text, size};
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* value) {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
    static const char* Check(lua_State* L, int index) {
        // Nil and null stand for each other in both directions. The pointer returned below belongs
        // to Lua and holds only while the string stays on the stack.
        if (lua_isnoneornil(L, index))
            return nullptr;
        if (lua_type(L, index) != LUA_TSTRING)
            ThrowTypeError(L, index, "string");
        return lua_tostring(L, index);
    }
    static bool Is(lua_State* L, int index) {
        return lua_type(L, index) == LUA_TSTRING || lua_isnoneornil(L, index);
    }
};

// Serves string literals: PushValue(L, "x") deduces an array type, which would otherwise fall to
// the template for registered classes. Push only, and the text ends at its first zero byte.
template <std::size_t N>
struct Stack<char[N]> {
    static void Push(lua_State* L, const char (&value)[N]) { lua_pushstring(L, value); }
};

template <>
struct Stack<ByteString> {
    static void Push(lua_State* L, const ByteString& value) {
        lua_pushlstring(L, value.data(), value.size());
    }
    static ByteString Check(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TSTRING)
            ThrowTypeError(L, index, "string");
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, index, &size);
        return ByteString(bytes, size);
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// Byte arrays cross as Lua strings.
template <>
struct Stack<std::vector<std::uint8_t>> {
    static void Push(lua_State* L, const std::vector<std::uint8_t>& value) {
        lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
    }
    static std::vector<std::uint8_t> Check(lua_State* L, int index) {
        // Nil reads as an empty array; a ByteString parameter refuses it.
        if (lua_isnoneornil(L, index))
            return {};
        if (lua_type(L, index) != LUA_TSTRING)
            ThrowTypeError(L, index, "string");
        std::size_t size = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, index, &size));
        return {bytes, bytes + size};
    }
    static bool Is(lua_State* L, int index) {
        return lua_type(L, index) == LUA_TSTRING || lua_isnoneornil(L, index);
    }
};

// A failure handed to scripts as its message (nil for none); one a script hands
// in is its message as an ApplicationException.
template <>
struct Stack<std::exception_ptr> {
    static void Push(lua_State* L, const std::exception_ptr& error);
    static std::exception_ptr Check(lua_State* L, int index);
    static bool Is(lua_State* L, int index) {
        return lua_isnoneornil(L, index) || lua_type(L, index) == LUA_TSTRING;
    }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    // Does not look at the argument; only Is requires nil, when an overload is chosen.
    static std::nullptr_t Check(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index); }
};

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& value) { value.Push(L); }
    static LuaRef Check(lua_State* L, int index) { return LuaRef::FromStack(L, index); }
    // Matches whatever is there, nil and missing arguments included, so it cannot tell overloads
    // apart.
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& value) { value.Push(L); }
    static LuaFunction Check(lua_State* L, int index) {
        // Nil passes and is wrapped like a function, so an optional callback needs no
        // std::optional.
        if (!lua_isnoneornil(L, index) && !lua_isfunction(L, index))
            ThrowTypeError(L, index, "function");
        return LuaFunction(LuaRef::FromStack(L, index));
    }
    static bool Is(lua_State* L, int index) {
        return lua_isfunction(L, index) || lua_isnoneornil(L, index);
    }
};

template <>
struct Stack<LuaTable> {
    static void Push(lua_State* L, const LuaTable& value) { value.Push(L); }
    static LuaTable Check(lua_State* L, int index) {
        if (!lua_isnoneornil(L, index) && !lua_istable(L, index))
            ThrowTypeError(L, index, "table");
        return LuaTable(LuaRef::FromStack(L, index));
    }
    static bool Is(lua_State* L, int index) {
        return lua_istable(L, index) || lua_isnoneornil(L, index);
    }
};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& value) {
        if (value)
            Stack<T>::Push(L, *value);
        else
            lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int index) {
        // Tested before the inner type is asked, so nil gives nullopt even for types that read nil
        // themselves: std::optional<bool> keeps nil apart from false.
        if (lua_isnoneornil(L, index))
            return std::nullopt;
        return Stack<T>::Check(L, index);
    }
    static bool Is(lua_State* L, int index) {
        return lua_isnoneornil(L, index) || Stack<T>::Is(L, index);
    }
};

// Arrays cross as sequences (1-based tables).
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static void Push(lua_State* L, const std::vector<T>& value) {
        lua_createtable(L, static_cast<int>(value.size()), 0);
        for (std::size_t i = 0; i < value.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                Stack<bool>::Push(L, value[i]);
            else
                Stack<T>::Push(L, value[i]);
            // Stores the value on top and pops it; element 0 of the vector lands in slot 1.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    static std::vector<T> Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index))
            return {};
        if (!lua_istable(L, index))
            ThrowTypeError(L, index, "table");
        // Each element is pushed above the table, which would shift a relative index. With five
        // values on the stack, -1 becomes 5 - 1 + 1 = 5 and stays right during the loop.
        int absolute = index < 0 ? lua_gettop(L) + index + 1 : index;
        std::size_t count = lua_objlen(L, absolute);
        std::vector<T> items;
        items.reserve(count);
        for (std::size_t i = 1; i <= count; ++i) {
            // A raw read, so __index is not consulted. A nil inside the counted length goes to the
            // element's Check, which may accept it, as bool does, or fail.
            lua_rawgeti(L, absolute, static_cast<int>(i));
            try {
                items.push_back(Stack<T>::Check(L, -1));
            } catch (...) {
                // The element is popped before throwing, so the stack is as high as on entry. The
                // new error names the argument and the position: for {1, "x"} read as integers it
                // says that element 2 has the wrong type.
                lua_pop(L, 1);
                throw ScriptArgumentError(absolute,
                                          "element " + std::to_string(i) + " has the wrong type");
            }
            lua_pop(L, 1);
        }
        return items;
    }
    static bool Is(lua_State* L, int index) {
        // The elements are not examined, so two overloads that differ only in element type look
        // the same here.
        return lua_istable(L, index) || lua_isnoneornil(L, index);
    }
};

template <class V>
struct Stack<std::map<std::string, V>> {
    static void Push(lua_State* L, const std::map<std::string, V>& value) {
        lua_createtable(L, 0, static_cast<int>(value.size()));
        for (const auto& [key, item] : value) {
            Stack<std::string>::Push(L, key);
            Stack<V>::Push(L, item);
            // Key and value lie above the table, which is why it is at -3; both are popped. This
            // needs Stack<V> to push exactly one value.
            lua_rawset(L, -3);
        }
    }
};

template <class... T>
struct Stack<std::tuple<T...>> {
    // PushResult recognises tuples by this member and returns it as the number of results, so it
    // must match what Push leaves on the stack.
    static constexpr int COUNT = sizeof...(T);
    // Pushes every element: a tuple is a function's several results.
    static void Push(lua_State* L, const std::tuple<T...>& value) {
        std::apply(
            [L](const auto&... items) {
                (Stack<std::decay_t<decltype(items)>>::Push(L, items), ...);
            },
            value);
    }
};

// A script function seen as a native callback, and the reverse.
template <class R, class... Args>
Delegate<R(Args...)> MakeScriptDelegate(lua_State* L, int index);

template <class R, class... Args>
struct Stack<Delegate<R(Args...)>> {
    using D = Delegate<R(Args...)>;
    static void Push(lua_State* L, const D& value) {
        if (!value) {
            lua_pushnil(L);
            return;
        }
        // A registered delegate type crosses as an object with its members; an unregistered one
        // becomes a plain callable closure.
        if (IsRegistered(L, &ClassOf<D>())) {
            auto copy = std::make_shared<D>(value);
            const void* identity = copy.get();
            PushObject(L, &ClassOf<D>(), std::move(copy), identity, false);
            return;
        }
        // One variable for each delegate type, so its address tells the types apart.
        static char key;
        PushOwnedClosure(
            L, &key, sizeof(D),
            [](void* memory, const void* source) {
                // Copy-constructs the delegate in raw memory owned by Lua, so the closure does not
                // depend on the original.
                new (memory) D(*static_cast<const D*>(source));
            },
            &value,
            [](lua_State* L) {
                // Lua frees the memory without running destructors, so the finaliser has to do it,
                // or whatever the delegate captured would leak.
                static_cast<D*>(lua_touserdata(L, 1))->~D();
                return 0;
            },
            &CallDelegate);
    }
    static D Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index))
            return D();
        if (lua_isfunction(L, index))
            return MakeScriptDelegate<R, Args...>(L, index);
        // The class must be exactly D, because the pointer is cast from void without any
        // adjustment. The delegate is returned as a copy.
        if (ObjectBox* box = ToBox(L, index); box && box->cls == &ClassOf<D>())
            return *static_cast<D*>(box->object.get());
        ThrowTypeError(L, index, "function");
    }
    static bool Is(lua_State* L, int index) {
        if (lua_isnoneornil(L, index) || lua_isfunction(L, index))
            return true;
        ObjectBox* box = ToBox(L, index);
        return box && box->cls == &ClassOf<D>();
    }

    static int CallDelegate(lua_State* L);
};

// Any value: a native one handed to scripts (pushed with its own Stack), or a
// script one held by reference. Absent is nil.
class ScriptValue {
public:
    ScriptValue() = default;
    ScriptValue(std::nullptr_t) {}
    // The value is stored by its decayed type and pushed later, possibly more than once. A string
    // literal is stored as const char*, so its text must outlive this object. The constraint
    // leaves copies of ScriptValue to the copy constructor and sends LuaRef through FromRef.
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, ScriptValue> &&
             !std::is_same_v<std::decay_t<T>, LuaRef>) ScriptValue(T&& value)
        : _push(std::make_shared<std::function<void(lua_State*)>>(
              [v = std::decay_t<T>(std::forward<T>(value))](lua_State* L) {
                  Stack<std::decay_t<T>>::Push(L, v);
              })) {}
    static ScriptValue FromRef(LuaRef ref) {
        ScriptValue value;
        value._ref = std::move(ref);
        return value;
    }

    // Asks whether anything was stored, not what it pushes: a wrapped null shared_ptr is not nil
    // here, yet reaches the script as nil.
    bool IsNil() const { return !_push && !_ref.IsValid(); }
    void Push(lua_State* L) const {
        if (_push)
            (*_push)(L);
        else
            _ref.Push(L);
    }
    // Set only for values made by FromRef; a native value leaves it empty.
    const LuaRef& Ref() const { return _ref; }

private:
    // Shared, so copies of a ScriptValue use one captured value and need not copy it again.
    std::shared_ptr<std::function<void(lua_State*)>> _push;
    LuaRef _ref;
};

template <>
struct Stack<ScriptValue> {
    static void Push(lua_State* L, const ScriptValue& value) { value.Push(L); }
    static ScriptValue Check(lua_State* L, int index) {
        return ScriptValue::FromRef(LuaRef::FromStack(L, index));
    }
    static bool Is(lua_State*, int) { return true; }
};

// --- reading arguments of any declared parameter type ---

template <class A>
struct Arg {
    using Plain = std::remove_cvref_t<A>;
    // decltype(auto) keeps the reference in the first case and returns values in the others. So
    // Foo& is the boxed object itself, const Foo* is null for nil or a destroyed object, and const
    // std::string& is read as a fresh string that the caller must hold for the call.
    static decltype(auto) Get(lua_State* L, int index) {
        if constexpr (std::is_lvalue_reference_v<A> && Detail::BoundClass<Plain>) {
            return static_cast<A>(Stack<Plain>::Ref(L, index));
        } else if constexpr (std::is_pointer_v<Plain> &&
                             std::is_class_v<std::remove_pointer_t<Plain>> &&
                             !std::is_same_v<Plain, const char*>) {
            return static_cast<Plain>(
                Detail::ObjectAt<std::remove_cv_t<std::remove_pointer_t<Plain>>>(L, index, true));
        } else {
            return Stack<Plain>::Check(L, index);
        }
    }
    static bool Is(lua_State* L, int index) {
        if constexpr (std::is_pointer_v<Plain> && std::is_class_v<std::remove_pointer_t<Plain>>) {
            return lua_isnoneornil(L, index) ||
                   Stack<std::remove_cv_t<std::remove_pointer_t<Plain>>>::Is(L, index);
        } else {
            return Stack<Plain>::Is(L, index);
        }
    }
};

// Pushes any returned value; returns how many values it pushed.
template <class T>
int PushResult(lua_State* L, T&& value) {
    using Plain = std::remove_cvref_t<T>;
    // Tuples come first because they push several values; the other branches push one.
    if constexpr (requires { Stack<Plain>::COUNT; }) {
        Stack<Plain>::Push(L, value);
        return Stack<Plain>::COUNT;
    } else if constexpr (std::is_pointer_v<Plain> &&
                         std::is_class_v<std::remove_pointer_t<Plain>>) {
        if (!value)
            lua_pushnil(L);
        else
            Stack<std::remove_cv_t<std::remove_pointer_t<Plain>>>::Push(L, *value);
        // The pointee went through its own Stack, so a class that shares itself keeps its identity
        // and any other is copied, with the pointer's owner unchanged.
        return 1;
    } else {
        Stack<Plain>::Push(L, value);
        return 1;
    }
}

// Drops the count, so use it where one value is expected; a tuple would push each of its elements.
template <class T>
void PushValue(lua_State* L, T&& value) {
    PushResult(L, std::forward<T>(value));
}

// --- protected calls ---

// Calls the function below its `nargs` arguments with a traceback handler.
// Leaves `nresults` results; on a script error pops everything it was given
// and throws LuaException.
void ProtectedCall(lua_State* L, int nargs, int nresults);
// The same in two steps, for callers that push the handler before the function:
// PushErrorHandler, then the function and its arguments, then CallWithHandler
// with the handler's index.
void PushErrorHandler(lua_State* L);
void CallWithHandler(lua_State* L, int handler, int nargs, int nresults);
// Pops the error message on top and throws it as LuaException.
[[noreturn]] void ThrowScriptError(lua_State* L);

// Restores the stack top on every way out of a native scope.
class StackGuard {
public:
    // Anything pushed after this point is dropped at the end of the scope. A return expression is
    // evaluated before that, so it can still read the stack.
    explicit StackGuard(lua_State* L) : _L(L), _top(lua_gettop(L)) {}
    // For a scope that begins after something was pushed: `top` is the height to return to, not
    // the present one.
    StackGuard(lua_State* L, int top) : _L(L), _top(top) {}
    ~StackGuard() { lua_settop(_L, _top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* _L;
    int _top;
};

template <class R, class... Args>
R LuaFunction::Invoke(Args&&... args) const {
    int handler = 0;
    lua_State* L = PushForCall(handler);
    // One below the handler is the height before the call was prepared, so handler, function,
    // arguments and result all go. With the handler at 5 the stack returns to 4.
    StackGuard guard(L, handler - 1);
    (PushValue(L, std::forward<Args>(args)), ...);
    if constexpr (std::is_void_v<R>) {
        CallWithHandler(L, handler, static_cast<int>(sizeof...(Args)), 0);
    } else {
        CallWithHandler(L, handler, static_cast<int>(sizeof...(Args)), 1);
        try {
            return Arg<R>::Get(L, -1);
        } catch (const ScriptArgumentError&) {
            // The guard is outside the try block, so the rejected result is still at -1 and its
            // type can be named.
            throw InvalidCastException("the script function returned " + TypeNameAt(L, -1) +
                                       " where " + Vorn::Demangle(typeid(R)) + " was expected");
        }
    }
}

template <class V, class K>
V LuaTable::Get(const K& key) const {
    lua_State* L = State();
    // The table's state may already be closed; without a state there is no stack to work on.
    if (!L)
        ThrowClosedState();
    StackGuard guard(L);
    Push(L);
    PushValue(L, key);
    // Replaces the key with the value found and honours __index, unlike the raw reads used for
    // arrays.
    lua_gettable(L, -2);
    return Arg<V>::Get(L, -1);
}

template <class K, class V>
void LuaTable::Set(const K& key, const V& value) const {
    lua_State* L = State();
    if (!L)
        ThrowClosedState();
    StackGuard guard(L);
    Push(L);
    PushValue(L, key);
    PushValue(L, value);
    // Takes the table at -3 and pops key and value. A value that pushes nil, such as an empty
    // optional, clears the entry.
    lua_settable(L, -3);
}

template <class R, class... Args>
R LuaTable::InvokeMethod(const std::string& name, Args&&... args) const {
    // Looks the method up at each call, so a function replaced by a script takes effect at once.
    // The table is passed first below, as t:name(...) does in Lua.
    LuaFunction method(Get<LuaRef>(name));
    return method.Invoke<R>(*this, std::forward<Args>(args)...);
}

}  // namespace Vorn::Script::Binding
