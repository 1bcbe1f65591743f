#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Delegate.h"
#include "base/Event.h"
#include "base/Exceptions.h"

// A list that tells its observers about every change, after the change; the
// setting records watch their lists with it. Not thread-safe beyond observer
// registration (Event's add and remove are). An observer may change the list
// again from inside a notification; that change notifies on its own.
namespace Vorn {

template <class T>
class ObservableList {
public:
    ObservableList() = default;
    explicit ObservableList(std::vector<T> items) : _list(std::move(items)) {}
    ObservableList(const ObservableList&) = delete;
    ObservableList& operator=(const ObservableList&) = delete;

    Event<> onChanged;
    Event<> onCleared;
    Event<T> onAdded;
    Event<T> onRemoved;
    Event<std::int32_t, T> onReplaced;  // (index, new item)

    // The collection form of the replace observer, (old item, new item), is not
    // offered by a list.
    void AddOnReplaced(const Delegate<void(T, T)>&) { throw NotImplementedException(); }
    void RemoveOnReplaced(const Delegate<void(T, T)>&) { throw NotImplementedException(); }

    std::int32_t Count() const { return static_cast<std::int32_t>(_list.size()); }
    bool IsReadOnly() const { return false; }

    const T& operator[](std::int32_t index) const { return _list.at(CheckIndex(index)); }
    // The indexer's write: an equal value notifies nobody.
    void Set(std::int32_t index, T value) {
        T& slot = _list.at(CheckIndex(index));
        if (slot == value)
            return;
        slot = value;
        onReplaced.Invoke(index, value);
        onChanged.Invoke();
    }

    void Add(T item) {
        _list.push_back(item);
        onAdded.Invoke(item);
        onChanged.Invoke();
    }
    void Insert(std::int32_t index, T item) {
        if (index < 0 || index > Count())
            throw ArgumentOutOfRangeException("index");
        _list.insert(_list.begin() + index, item);
        onAdded.Invoke(item);
        onChanged.Invoke();
    }
    bool Remove(const T& item) {
        auto it = std::find(_list.begin(), _list.end(), item);
        if (it == _list.end())
            return false;
        T removed = *it;
        _list.erase(it);
        onRemoved.Invoke(removed);
        onChanged.Invoke();
        return true;
    }
    void RemoveAt(std::int32_t index) {
        if (index < 0)
            throw ArgumentOutOfRangeException("index");
        if (index >= Count())
            return;
        T removed = _list[index];
        _list.erase(_list.begin() + index);
        onRemoved.Invoke(removed);
        onChanged.Invoke();
    }
    void Clear() {
        if (_list.empty())
            return;
        _list.clear();
        onCleared.Invoke();
        onChanged.Invoke();
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    std::int32_t IndexOf(const T& item) const {
        auto it = std::find(_list.begin(), _list.end(), item);
        return it == _list.end() ? -1 : static_cast<std::int32_t>(it - _list.begin());
    }
    void CopyTo(std::vector<T>& array, std::int32_t arrayIndex) const {
        if (arrayIndex < 0)
            throw ArgumentOutOfRangeException("arrayIndex");
        if (array.size() < static_cast<std::size_t>(arrayIndex) + _list.size()) {
            throw ArgumentException("Destination array was not long enough.");
        }
        std::copy(_list.begin(), _list.end(), array.begin() + arrayIndex);
    }

    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }
    const std::vector<T>& Items() const { return _list; }

private:
    std::size_t CheckIndex(std::int32_t index) const {
        if (index < 0 || index >= Count())
            throw ArgumentOutOfRangeException("index");
        return static_cast<std::size_t>(index);
    }

    std::vector<T> _list;
};

}  // namespace Vorn
