#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Delegate.h"

namespace Vorn {

// An ordered multicast list of delegates. Add and Remove are safe from any
// thread: they swap in a new list, so a running Invoke keeps the list it started
// with (a listener added or removed during a call takes effect on the next one).
template <class... Args>
class Event {
public:
    using Handler = Delegate<void(Args...)>;

    void Add(const Handler& handler) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<std::vector<Handler>>(*_handlers);
        next->push_back(handler);
        _handlers = std::move(next);
    }

    // Removes the last entry equal to `handler`; nothing when none is.
    void Remove(const Handler& handler) { RemoveWhere(handler, true); }
    // Removes the first entry equal to `handler`; nothing when none is.
    void RemoveFirst(const Handler& handler) { RemoveWhere(handler, false); }

    void Clear() {
        std::lock_guard lock(_mutex);
        _handlers = std::make_shared<std::vector<Handler>>();
    }

    void Invoke(Args... args) const {
        auto handlers = Snapshot();
        for (const auto& handler : *handlers) {
            handler(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

    std::size_t Count() const { return Snapshot()->size(); }
    bool Empty() const { return Count() == 0; }

private:
    std::shared_ptr<const std::vector<Handler>> Snapshot() const {
        std::lock_guard lock(_mutex);
        return _handlers;
    }

    void RemoveWhere(const Handler& handler, bool last) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<std::vector<Handler>>(*_handlers);
        if (last) {
            auto it = std::find(next->rbegin(), next->rend(), handler);
            if (it == next->rend())
                return;
            next->erase(std::next(it).base());
        } else {
            auto it = std::find(next->begin(), next->end(), handler);
            if (it == next->end())
                return;
            next->erase(it);
        }
        _handlers = std::move(next);
    }

    mutable std::mutex _mutex;  // guards the _handlers pointer, not the lists
    std::shared_ptr<const std::vector<Handler>> _handlers =
        std::make_shared<std::vector<Handler>>();
};

}  // namespace Vorn
