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
        : _call(function), _identity(DelegateIdentity::Of(nullptr, function)) {}

    template <class T>
    Delegate(T* target, R (T::*method)(Args...))
        : _call([target, method](Args... args) -> R {
              return (target->*method)(std::forward<Args>(args)...);
          }),
          _identity(DelegateIdentity::Of(target, method)) {}

    template <class T>
    Delegate(const T* target, R (T::*method)(Args...) const)
        : _call([target, method](Args... args) -> R {
              return (target->*method)(std::forward<Args>(args)...);
          }),
          _identity(DelegateIdentity::Of(target, method)) {}

    Delegate(DelegateIdentity identity, std::function<R(Args...)> call)
        : _call(std::move(call)), _identity(identity) {}

    // A plain callable: equal only to copies of this delegate.
    template <class F>
    static Delegate FromCallable(F&& callable) {
        return Delegate(DelegateIdentity::Unique(), std::function<R(Args...)>(std::forward<F>(callable)));
    }

    R operator()(Args... args) const { return _call(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(_call); }

    const void* Target() const { return _identity.Target(); }
    const DelegateIdentity& Identity() const { return _identity; }

    bool operator==(const Delegate& other) const {
        return static_cast<bool>(_call) == static_cast<bool>(other._call) && _identity == other._identity;
    }

private:
    std::function<R(Args...)> _call;
    DelegateIdentity _identity;
};

}  // namespace Vorn
