#pragma once

#include <cstdint>
#include <span>

#include "base/Delegate.h"

// A collection that tells observers about each change. The setting records
// observe their lists through it. Observer registration is safe from any
// thread; the collection itself belongs to one thread at a time.
namespace Vorn {

template <class T>
class IObservableCollection {
public:
    using ChangedHandler = Delegate<void()>;
    using ItemHandler = Delegate<void(const T& item)>;
    using ReplacedHandler = Delegate<void(const T& oldItem, const T& newItem)>;

    virtual ~IObservableCollection() = default;

    virtual std::int32_t Count() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void Add(T item) = 0;
    virtual bool Remove(const T& item) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const T& item) const = 0;
    virtual void CopyTo(std::span<T> array, std::int32_t arrayIndex) const = 0;

    virtual void AddonChanged(const ChangedHandler& handler) = 0;
    virtual void RemoveonChanged(const ChangedHandler& handler) = 0;
    virtual void AddonCleared(const ChangedHandler& handler) = 0;
    virtual void RemoveonCleared(const ChangedHandler& handler) = 0;
    virtual void AddonAdded(const ItemHandler& handler) = 0;
    virtual void RemoveonAdded(const ItemHandler& handler) = 0;
    virtual void AddonRemoved(const ItemHandler& handler) = 0;
    virtual void RemoveonRemoved(const ItemHandler& handler) = 0;
    virtual void AddonReplaced(const ReplacedHandler& handler) = 0;
    virtual void RemoveonReplaced(const ReplacedHandler& handler) = 0;
};

}  // namespace Vorn
