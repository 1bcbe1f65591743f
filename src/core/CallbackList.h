#pragma once

#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "core/VornException.h"

namespace Vorn {

// An ordered list of callbacks with the hub's rules: registering an equal
// callback twice raises RepeatedRegisterException; unregistering removes the
// first equal entry; a dispatch walks by index and re-reads the count before
// each step, so entries appended during the walk run in it, and removing the
// current or an earlier entry skips the one that moves into its place.
// Main thread only.
template <class... Args>
class CallbackList {
public:
    using Callback = Delegate<void(Args...)>;

    void Register(const Callback& callback) {
        for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
            if (**it == callback) throw RepeatedRegisterException();
        }
        _entries.push_back(std::make_unique<Callback>(callback));
    }

    void UnRegister(const Callback& callback) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (**it != callback) continue;
            // The entry may be the one running: keep it alive until the walk ends.
            if (_dispatchDepth > 0) _removedDuringDispatch.push_back(std::move(*it));
            _entries.erase(it);
            return;
        }
    }

    // An exception from a callback leaves the walk at once; the rest are not called.
    void Dispatch(Args... args) {
        DispatchScope scope(*this);
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            const Callback& callback = *_entries[i];
            callback(args...);
        }
    }

    std::size_t Count() const { return _entries.size(); }
    bool Contains(const Callback& callback) const {
        for (const auto& entry : _entries) {
            if (*entry == callback) return true;
        }
        return false;
    }

private:
    struct DispatchScope {
        explicit DispatchScope(CallbackList& list) : list(list) { ++list._dispatchDepth; }
        ~DispatchScope() {
            if (--list._dispatchDepth == 0) list._removedDuringDispatch.clear();
        }
        CallbackList& list;
    };

    // Entries are boxed so that appending during a walk never moves the running one.
    std::vector<std::unique_ptr<Callback>> _entries;
    std::vector<std::unique_ptr<Callback>> _removedDuringDispatch;
    int _dispatchDepth = 0;
};

}  // namespace Vorn
