/*
 * Adds access and editing by index to the observable collection, and a replace notification that
 * carries the position and an item.
 */
#pragma once

#include <cstdint>

#include "base/Delegate.h"
#include "core/IObservableCollection.h"

// An observable collection with positions: replacement is reported by index.
// Same threading as IObservableCollection.
namespace Vorn {

// The using declarations for the replace handlers keep the inherited (old, new) overloads visible;
// without them the index forms declared here would hide them by name.
template <class T>
class IObservableList : public IObservableCollection<T> {
public:
    using IndexReplacedHandler = Delegate<void(std::int32_t index, const T& item)>;
    using IObservableCollection<T>::AddonReplaced;
    using IObservableCollection<T>::RemoveonReplaced;

    virtual const T& Get(std::int32_t index) const = 0;
    virtual void Set(std::int32_t index, T value) = 0;
    virtual void Insert(std::int32_t index, T item) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(const T& item) const = 0;

    virtual void AddonReplaced(const IndexReplacedHandler& handler) = 0;
    virtual void RemoveonReplaced(const IndexReplacedHandler& handler) = 0;
};

}  // namespace Vorn
