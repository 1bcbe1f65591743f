#pragma once

#include <cstddef>

#include "base/Delegate.h"
#include "base/WalkSafeList.h"
#include "core/VornException.h"

namespace Vorn {

// An ordered list of callbacks with the hub's rules: registering an equal
// callback twice raises RepeatedRegisterException; unregistering removes the
// first equal entry; a dispatch walks the list as WalkSafeList does (entries
// appended during it run in it). Main thread only.
template <class... Args>
class CallbackList {
public:
    using Callback = Delegate<void(Args...)>;

    void Register(const Callback& callback) {
        if (_entries.Contains(callback))
            throw RepeatedRegisterException();
        _entries.Add(callback);
    }

    void UnRegister(const Callback& callback) { _entries.RemoveFirst(callback); }

    // An exception from a callback leaves the walk at once; the rest are not called.
    void Dispatch(Args... args) {
        _entries.Walk([&](const Callback& callback) { callback(args...); });
    }

    std::size_t Count() const { return _entries.Count(); }
    bool Contains(const Callback& callback) const { return _entries.Contains(callback); }

private:
    WalkSafeList<Callback> _entries;
};

}  // namespace Vorn
