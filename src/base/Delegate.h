#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace Vorn {

// What makes two callbacks the same callback: the target they are bound to and
// the function they call. Two delegates made for the same (target, function)
// compare equal, so a caller can unregister with a newly made delegate.
class DelegateIdentity {
public:
    DelegateIdentity() = default;

    // Identity of a function-like value (free function or member pointer)
    // bound to `target` (null for free functions).
    template <class F>
    static DelegateIdentity Of(const void* target, const F& function) {
        static_assert(sizeof(F) <= sizeof(_function), "function key too large");
        DelegateIdentity id;
        id._target = target;
        std::memcpy(id._function.data(), &function, sizeof(F));
        id._size = sizeof(F);
        return id;
    }

    // An identity no other delegate has (for plain lambdas).
    static DelegateIdentity Unique();

    const void* Target() const { return _target; }
    bool operator==(const DelegateIdentity& other) const {
        return _target == other._target && _size == other._size &&
               std::memcmp(_function.data(), other._function.data(), _size) == 0;
    }

private:
    const void* _target = nullptr;
    std::array<unsigned char, 16> _function{};
    std::size_t _size = 0;
};

template <class Signature>
class Delegate;

// A callback with identity. Made from a free function, from (object, &Class::Method),
// from a callable with an explicit identity (the script binding uses that), or from a
// plain callable, which gets an identity of its own.
template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    Delegate(R (*function)(Args...))
        : _identity(DelegateIdentity::Of(nullptr, function)),
          _invoke(function ? &InvokeFree : nullptr) {
        std::memcpy(_function.data(), &function, sizeof function);
    }

    template <class T>
    Delegate(T* target, R (T::*method)(Args...))
        : _identity(DelegateIdentity::Of(target, method)),
          _target(target),
          _invoke(&InvokeMember<T, decltype(method)>) {
        StoreMethod(method);
    }

    template <class T>
    Delegate(const T* target, R (T::*method)(Args...) const)
        : _identity(DelegateIdentity::Of(target, method)),
          _target(const_cast<T*>(target)),
          _invoke(&InvokeMember<const T, decltype(method)>) {
        StoreMethod(method);
    }

    Delegate(DelegateIdentity identity, std::function<R(Args...)> call)
        : _identity(identity), _call(std::move(call)), _invoke(_call ? &InvokeCallable : nullptr) {}

    // A plain callable: equal only to copies of this delegate.
    template <class F>
    static Delegate FromCallable(F&& callable) {
        return Delegate(DelegateIdentity::Unique(),
                        std::function<R(Args...)>(std::forward<F>(callable)));
    }

    R operator()(Args... args) const {
        if (!_invoke)
            throw std::bad_function_call();
        return _invoke(*this, std::forward<Args>(args)...);
    }
    explicit operator bool() const { return _invoke != nullptr; }

    const void* Target() const { return _identity.Target(); }
    const DelegateIdentity& Identity() const { return _identity; }
    // The callable of a delegate made from one of type F, or null: lets a caller
    // that made the delegate reach its state without a call through it.
    template <class F>
    const F* CallableAs() const noexcept {
        return _invoke == &InvokeCallable ? _call.template target<F>() : nullptr;
    }

    bool operator==(const Delegate& other) const {
        return (_invoke == nullptr) == (other._invoke == nullptr) && _identity == other._identity;
    }

private:
    // Free functions and member functions are called through a typed trampoline
    // (one indirect call, as cheap as a plain function pointer); other callables
    // go through std::function.
    using Invoker = R (*)(const Delegate&, Args...);

    template <class M>
    void StoreMethod(M method) {
        static_assert(sizeof(M) <= sizeof(_function));
        std::memcpy(_function.data(), &method, sizeof method);
    }

    static R InvokeFree(const Delegate& self, Args... args) {
        R (*function)(Args...);
        std::memcpy(&function, self._function.data(), sizeof function);
        return function(std::forward<Args>(args)...);
    }

    template <class T, class M>
    static R InvokeMember(const Delegate& self, Args... args) {
        M method;
        std::memcpy(&method, self._function.data(), sizeof method);
        return (static_cast<T*>(self._target)->*method)(std::forward<Args>(args)...);
    }

    static R InvokeCallable(const Delegate& self, Args... args) {
        return self._call(std::forward<Args>(args)...);
    }

    DelegateIdentity _identity;
    void* _target = nullptr;
    std::array<unsigned char, 16> _function{};
    std::function<R(Args...)> _call;
    Invoker _invoke = nullptr;
};

}  // namespace Vorn
