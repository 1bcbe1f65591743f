#pragma once

#include <lua.hpp>

#include <cassert>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "binding/Stack.h"

namespace Vorn::Script::Binding {

// Turning native callables into script functions. Every bound function runs
// inside one guard that catches native exceptions and raises them as script
// errors only after the native frames are gone, so no C++ exception crosses the
// interpreter and no longjmp skips a destructor. Main thread only.

template <class... A>
struct TypeList {
    static constexpr std::size_t SIZE = sizeof...(A);
};

template <class F, class = void>
struct CallableTraits;

template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
    using Args = TypeList<A...>;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> {
    using Args = TypeList<C&, A...>;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> {
    using Args = TypeList<const C&, A...>;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...) const> {};

template <class Op>
struct OperatorTraits;
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) const> {
    using Args = TypeList<A...>;
};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...)> {
    using Args = TypeList<A...>;
};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) const noexcept> : OperatorTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) noexcept> : OperatorTraits<R (C::*)(A...)> {};

template <class F>
struct CallableTraits<F, std::void_t<decltype(&F::operator())>>
    : OperatorTraits<decltype(&F::operator())> {};

template <class F>
using ArgsOf = typename CallableTraits<std::decay_t<F>>::Args;

namespace Detail {

template <class F, class... A, std::size_t... I>
int Apply(lua_State* L, F& f, TypeList<A...>, std::index_sequence<I...>) {
    using R = std::invoke_result_t<F&, A...>;
    if constexpr (std::is_void_v<R>) {
        std::invoke(f, Arg<A>::Get(L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        return PushResult(L, std::invoke(f, Arg<A>::Get(L, static_cast<int>(I) + 1)...));
    }
}

template <class... A>
bool MatchArgs(lua_State* L, TypeList<A...>) {
    int given = lua_gettop(L);
    if (given > static_cast<int>(sizeof...(A)))
        return false;
    int index = 0;
    return (Arg<A>::Is(L, ++index) && ...);
}

// Pushes the error text for a native exception thrown by the function `name`.
void PushNativeError(lua_State* L, const std::exception& error, const char* name, bool method);

template <class F>
struct BoundFunction {
    F f;
    std::string name;
    bool method;
};

template <class F>
int CallBound(lua_State* L) {
    auto* bound = static_cast<BoundFunction<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        using Args = ArgsOf<F>;
#ifndef NDEBUG
        int top = lua_gettop(L);
#endif
        int results = Apply(L, bound->f, Args{}, std::make_index_sequence<Args::SIZE>{});
        // A bound function adds exactly its results to the stack (checked in
        // debug builds only: the check costs a call on every call).
        assert(lua_gettop(L) == top + results);
        return results;
    } catch (const std::exception& error) {
        PushNativeError(L, error, bound->name.c_str(), bound->method);
    }
    return lua_error(L);
}

}  // namespace Detail

using MatchFunction = bool (*)(lua_State*);

template <class F>
bool Matches(lua_State* L) {
    return Detail::MatchArgs(L, ArgsOf<F>{});
}

// Pushes a script function that calls `f` with the converted arguments. For a
// method (`method` true) the first argument is the receiver, and argument
// errors are numbered as Lua numbers them for methods.
template <class F>
void PushFunction(lua_State* L, std::string name, F f, bool method = false) {
    using Bound = Detail::BoundFunction<F>;
    static char key;
    Bound bound{std::move(f), std::move(name), method};
    PushOwnedClosure(
        L, &key, sizeof(Bound),
        [](void* memory, const void* source) {
            new (memory) Bound(std::move(*static_cast<Bound*>(const_cast<void*>(source))));
        },
        &bound,
        [](lua_State* L) {
            static_cast<Bound*>(lua_touserdata(L, 1))->~Bound();
            return 0;
        },
        &Detail::CallBound<F>);
}

// Pushes one script function that calls the first of `count` functions (on the
// stack top, in order) whose parameters accept the arguments; when none does,
// explicit nil arguments count as absent ones (never a method's receiver,
// `method` true). Pops them.
void PushOverloadSet(lua_State* L, const std::string& name, const MatchFunction* matches, int count,
                     bool method);

template <class R, class... Args>
Delegate<R(Args...)> MakeScriptDelegate(lua_State* L, int index);

template <class R, class... Args>
int Stack<Delegate<R(Args...)>>::CallDelegate(lua_State* L) {
    auto* delegate = static_cast<D*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        auto call = [delegate](Args... args) -> R {
            return (*delegate)(std::forward<Args>(args)...);
        };
        return Detail::Apply(L, call, TypeList<Args...>{}, std::index_sequence_for<Args...>{});
    } catch (const std::exception& error) {
        Detail::PushNativeError(L, error, "delegate", false);
    }
    return lua_error(L);
}

// The identity of script-made callbacks: the main state and the function's
// address, so two callbacks made from raw-equal functions are equal.
DelegateIdentity ScriptFunctionIdentity(lua_State* L, const void* function);

// What a script-made callback calls: named, so ScriptFunctionOf can find the
// function again.
template <class R, class... Args>
struct ScriptFunctionCall {
    LuaFunction function;
    R operator()(Args... args) const { return function.Invoke<R>(std::forward<Args>(args)...); }
};

template <class R, class... Args>
Delegate<R(Args...)> MakeScriptDelegate(lua_State* L, int index) {
    LuaFunction function(LuaRef::FromStack(L, index));
    DelegateIdentity identity = ScriptFunctionIdentity(L, function.Pointer());
    return Delegate<R(Args...)>(identity, ScriptFunctionCall<R, Args...>{std::move(function)});
}

// The script function a callback made by MakeScriptDelegate calls, or null for
// any other callback. A caller on a hot path calls it directly with its own
// arguments, without the copies the callback's by-value parameters make.
template <class R, class... Args>
const LuaFunction* ScriptFunctionOf(const Delegate<R(Args...)>& callback) {
    const auto* call = callback.template CallableAs<ScriptFunctionCall<R, Args...>>();
    return call ? &call->function : nullptr;
}

}  // namespace Vorn::Script::Binding
