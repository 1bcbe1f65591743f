#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorn {

// An ordered list of callbacks that may change while it is walked: a walk goes
// by index and re-reads the count before each step, so entries appended during
// the walk run in it, and removing the current or an earlier entry skips the
// one that moves into its place. A removed entry stays alive until the
// outermost walk ends (it may be the one running). The hub's callback lists and
// the receivers' listeners are made of it. Main thread only.
template <class T>
class WalkSafeList {
public:
    void Add(const T& entry) {
        _entries.push_back(std::make_unique<T>(entry));
        ++_changes;
    }

    // Removes the first entry equal to `entry`; false when there is none.
    bool RemoveFirst(const T& entry) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (**it != entry)
                continue;
            Retire(std::move(*it));
            _entries.erase(it);
            ++_changes;
            return true;
        }
        return false;
    }

    void Clear() {
        for (auto& entry : _entries)
            Retire(std::move(entry));
        _entries.clear();
        ++_changes;
    }

    std::size_t Count() const { return _entries.size(); }
    // Counts the changes of the entries. An entry stays at one address while it
    // is listed or a walk may still run it, so a caller that keeps something per
    // entry's address stays right until this moves on.
    std::uint64_t Changes() const { return _changes; }
    bool Empty() const { return _entries.empty(); }
    bool Contains(const T& entry) const {
        for (const auto& own : _entries) {
            if (*own == entry)
                return true;
        }
        return false;
    }
    // The entries as they are now, for a caller that keeps them past this call.
    std::vector<T> Snapshot() const {
        std::vector<T> copy;
        copy.reserve(_entries.size());
        for (const auto& entry : _entries)
            copy.push_back(*entry);
        return copy;
    }

    // Calls visit(entry) for each entry as described above. An exception from
    // visit leaves the walk at once.
    template <class Visit>
    void Walk(Visit&& visit) {
        WalkScope scope(*this);
        for (std::size_t i = 0; i < _entries.size(); ++i)
            visit(static_cast<const T&>(*_entries[i]));
    }

private:
    struct WalkScope {
        explicit WalkScope(WalkSafeList& list) : list(list) { ++list._walkDepth; }
        ~WalkScope() {
            if (--list._walkDepth == 0)
                list._removedDuringWalk.clear();
        }
        WalkSafeList& list;
    };

    void Retire(std::unique_ptr<T> entry) {
        if (_walkDepth > 0)
            _removedDuringWalk.push_back(std::move(entry));
    }

    // Entries are boxed so that appending during a walk never moves the running one.
    std::vector<std::unique_ptr<T>> _entries;
    std::vector<std::unique_ptr<T>> _removedDuringWalk;
    int _walkDepth = 0;
    std::uint64_t _changes = 0;
};

}  // namespace Vorn
