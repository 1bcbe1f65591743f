#pragma once

#include <string>

#include "binding/Registration.h"

namespace Vorn::Script::Binding {

template <class Signature>
struct DelegateRegistration;

// Callback constructors: registers Delegate<R(Args...)> as the class `name` of
// `module`, so Module.Name(fn) wraps a script function into that callback type
// and the result can be called from scripts like the function itself. A plain
// function passes wherever the callback is expected too; the constructor names
// the type for overloads and for scripts that keep callbacks. Main thread only.
template <class R, class... Args>
struct DelegateRegistration<R(Args...)> {
    using D = Delegate<R(Args...)>;
    static void Register(ModuleBuilder& module, const std::string& name) {
        module.Class<D>(name)
            .Factory([](const D& callback) { return callback; })
            .Metamethod(
                "__call",
                [](const D& self, Args... args) -> R { return self(std::forward<Args>(args)...); })
            .Equality()
            .End();
    }
};

template <class Signature>
void RegisterDelegate(ModuleBuilder& module, const std::string& name) {
    DelegateRegistration<Signature>::Register(module, name);
}

}  // namespace Vorn::Script::Binding
