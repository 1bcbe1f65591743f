/*
 * Stores the items in a vector and raises events when it changes. Every mutator alters the vector
 * first, then raises the specific event, and raises the general changed event last, so observers
 * already see the new content. Calls that alter nothing, such as clearing an empty list or
 * removing an absent item, raise nothing. Readers get const references and const iterators, so
 * replacing an element has to go through a method that notifies.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/Event.h"
#include "base/Exceptions.h"
#include "core/IObservableList.h"

// A list that notifies its observers after every change (the setting records use
// it to mark themselves dirty). Not thread-safe beyond observer registration:
// one thread at a time changes and reads it.
namespace Vorn {

// T must be copyable and support ==: Add and Insert store a copy, and Set and the searches compare
// items.
template <class T>
class ObservableList : public IObservableList<T> {
public:
    using typename IObservableCollection<T>::ChangedHandler;
    using typename IObservableCollection<T>::ItemHandler;
    using typename IObservableCollection<T>::ReplacedHandler;
    using typename IObservableList<T>::IndexReplacedHandler;
    using const_iterator = typename std::vector<T>::const_iterator;

    ObservableList() = default;
    // The initial items raise no event, since no observer can be registered yet.
    explicit ObservableList(std::vector<T> items) : _list(std::move(items)) {}

    std::int32_t Count() const override { return static_cast<std::int32_t>(_list.size()); }
    bool IsReadOnly() const override { return false; }

    // The reference points into the vector, so a later insertion or removal may invalidate it;
    // copy the item before changing the list.
    const T& Get(std::int32_t index) const override {
        CheckIndex(index, Count());
        return _list[static_cast<std::size_t>(index)];
    }
    const T& operator[](std::int32_t index) const { return Get(index); }

    // Writing a value equal to the present one notifies nobody.
    void Set(std::int32_t index, T value) override {
        CheckIndex(index, Count());
        T& slot = _list[static_cast<std::size_t>(index)];
        if (slot == value) {
            return;
        }
        // Copied rather than moved, because value is still handed to the observers below.
        slot = value;
        _onReplaced.Invoke(index, value);
        _onChanged.Invoke();
    }

    void Add(T item) override {
        // The list stores a copy and observers receive the parameter, so their reference stays
        // valid even if one of them changes the list.
        _list.push_back(item);
        _onAdded.Invoke(item);
        _onChanged.Invoke();
    }

    void Insert(std::int32_t index, T item) override {
        // The limit is one above the count so that an index equal to Count() appends: with 3
        // items, 0 to 3 pass and 4 throws.
        CheckIndex(index, Count() + 1);
        _list.insert(_list.begin() + index, item);
        _onAdded.Invoke(item);
        _onChanged.Invoke();
    }

    bool Remove(const T& item) override {
        // Only the first equal item is removed; later duplicates stay.
        auto it = std::find(_list.begin(), _list.end(), item);
        if (it == _list.end()) {
            return false;
        }
        // Moved out before the erase so that observers can still be given the item. The argument
        // may itself refer to an element of this list, so it is not read after the search.
        T removed = std::move(*it);
        _list.erase(it);
        _onRemoved.Invoke(removed);
        _onChanged.Invoke();
        return true;
    }

    // An index past the end is ignored; a negative one is the caller's error.
    void RemoveAt(std::int32_t index) override {
        if (index < 0) {
            throw ArgumentOutOfRangeException("index");
        }
        if (index >= Count()) {
            return;
        }
        T removed = std::move(_list[static_cast<std::size_t>(index)]);
        _list.erase(_list.begin() + index);
        _onRemoved.Invoke(removed);
        _onChanged.Invoke();
    }

    void Clear() override {
        if (_list.empty()) {
            return;
        }
        // Observers hear one cleared and one changed event, not a removed event per item.
        _list.clear();
        _onCleared.Invoke();
        _onChanged.Invoke();
    }

    bool Contains(const T& item) const override {
        return std::find(_list.begin(), _list.end(), item) != _list.end();
    }

    // Gives the first position among duplicates, or -1 when the item is absent.
    std::int32_t IndexOf(const T& item) const override {
        auto it = std::find(_list.begin(), _list.end(), item);
        return it == _list.end() ? -1 : static_cast<std::int32_t>(it - _list.begin());
    }

    void CopyTo(std::span<T> array, std::int32_t arrayIndex) const override {
        if (arrayIndex < 0) {
            throw ArgumentOutOfRangeException("arrayIndex");
        }
        // The cast relies on negative values being rejected above. Copying 3 items to arrayIndex 2
        // needs a span of at least 5, and a shorter one throws before anything is written.
        if (array.size() < static_cast<std::size_t>(arrayIndex) + _list.size()) {
            throw ArgumentException(
                "Destination array was not long enough. Check the destination index, length, and "
                "the "
                "array's lower bounds.",
                "destinationArray");
        }
        std::copy(_list.begin(), _list.end(), array.begin() + arrayIndex);
    }

    const_iterator begin() const { return _list.begin(); }
    const_iterator end() const { return _list.end(); }

    void AddonChanged(const ChangedHandler& handler) override { _onChanged.Add(handler); }
    void RemoveonChanged(const ChangedHandler& handler) override { _onChanged.Remove(handler); }
    void AddonCleared(const ChangedHandler& handler) override { _onCleared.Add(handler); }
    void RemoveonCleared(const ChangedHandler& handler) override { _onCleared.Remove(handler); }
    void AddonAdded(const ItemHandler& handler) override { _onAdded.Add(handler); }
    void RemoveonAdded(const ItemHandler& handler) override { _onAdded.Remove(handler); }
    void AddonRemoved(const ItemHandler& handler) override { _onRemoved.Add(handler); }
    void RemoveonRemoved(const ItemHandler& handler) override { _onRemoved.Remove(handler); }
    void AddonReplaced(const IndexReplacedHandler& handler) override { _onReplaced.Add(handler); }
    void RemoveonReplaced(const IndexReplacedHandler& handler) override {
        _onReplaced.Remove(handler);
    }

    // Replacement is reported by index only; the (old, new) form is not offered.
    void AddonReplaced(const ReplacedHandler&) override { throw NotImplementedException(); }
    void RemoveonReplaced(const ReplacedHandler&) override { throw NotImplementedException(); }

private:
    // Accepts 0 to limit - 1, so a limit of 0 rejects every index.
    static void CheckIndex(std::int32_t index, std::int32_t limit) {
        if (index < 0 || index >= limit) {
            throw ArgumentOutOfRangeException("index");
        }
    }

    std::vector<T> _list;
    Event<> _onChanged;
    Event<> _onCleared;
    Event<const T&> _onAdded;
    Event<const T&> _onRemoved;
    Event<std::int32_t, const T&> _onReplaced;
};

}  // namespace Vorn
