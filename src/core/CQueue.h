#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <ranges>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/ReaderWriterLock.h"

// A first-in first-out queue on a circular array behind a reader/writer lock:
// changes hold it exclusively, reads shared. The concurrent byte-array pool keeps
// one per size class. Any thread; several producers and consumers at once.
namespace Vorn {

template <class T>
class CQueue {
public:
    // Starts with no storage; the first Enqueue allocates.
    CQueue() = default;

    explicit CQueue(std::int32_t capacity) {
        if (capacity < 0) {
            throw ArgumentOutOfRangeException("capacity");
        }
        _array.resize(static_cast<std::size_t>(capacity));
    }

    template <std::ranges::input_range Collection>
    requires std::convertible_to<std::ranges::range_reference_t<Collection>, T>
    explicit CQueue(const Collection& collection) {
        _array.resize(_DefaultCapacity);
        for (auto&& item : collection) {
            Enqueue(item);
        }
    }

    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    std::int32_t Count() const {
        std::shared_lock lock(_bufferLock);
        return _size;
    }

    void Enqueue(T item) {
        std::unique_lock lock(_bufferLock);
        if (_size == Length()) {
            std::int64_t grown = static_cast<std::int64_t>(Length()) * _GrowFactor / 100;
            if (grown < static_cast<std::int64_t>(Length()) + _MinimumGrow) {
                grown = static_cast<std::int64_t>(Length()) + _MinimumGrow;
            }
            if (grown > std::numeric_limits<std::int32_t>::max()) {
                grown = std::numeric_limits<std::int32_t>::max();
            }
            if (grown == Length()) {
                throw InvalidOperationException("Queue capacity exceeded.");
            }
            SetCapacity(static_cast<std::int32_t>(grown));
        }
        _array[static_cast<std::size_t>(_tail)] = std::move(item);
        _tail = Next(_tail);
        ++_size;
    }

    T Dequeue() {
        std::unique_lock lock(_bufferLock);
        if (_size == 0) {
            throw InvalidOperationException("EmptyQueue");
        }
        return TakeHead();
    }

    // Takes the oldest item when there is one, in one exclusive hold: with several
    // consumers a Count() check followed by Dequeue() can lose the race.
    bool TryDequeue(T& item) {
        std::unique_lock lock(_bufferLock);
        if (_size == 0) {
            return false;
        }
        item = TakeHead();
        return true;
    }

    T Peek() const {
        std::shared_lock lock(_bufferLock);
        if (_size == 0) {
            throw InvalidOperationException("EmptyQueue");
        }
        return _array[static_cast<std::size_t>(_head)];
    }

    bool Contains(const T& item) const {
        std::shared_lock lock(_bufferLock);
        std::int32_t index = _head;
        for (std::int32_t count = _size; count > 0; --count) {
            if (_array[static_cast<std::size_t>(index)] == item) {
                return true;
            }
            index = Next(index);
        }
        return false;
    }

    // The slot i places after the head; i is not checked against Count (a slot
    // past the items reads as a cleared value).
    T GetElement(std::int32_t i) const {
        std::shared_lock lock(_bufferLock);
        if (Length() == 0) {
            throw IndexOutOfRangeException();
        }
        std::int64_t index = (static_cast<std::int64_t>(_head) + i) % Length();
        if (index < 0) {
            index += Length();
        }
        return _array[static_cast<std::size_t>(index)];
    }

    std::vector<T> ToArray() const {
        std::shared_lock lock(_bufferLock);
        std::vector<T> items;
        items.reserve(static_cast<std::size_t>(_size));
        CopyItems([&](const T& item) { items.push_back(item); });
        return items;
    }

    // A span is never absent: an empty one (whatever its data pointer, an empty
    // vector's may be null) is an array of length 0. Only a null array is absent.
    void CopyTo(std::nullptr_t, std::int32_t) const { throw ArgumentNullException("array"); }
    void CopyTo(std::span<T> array, std::int32_t arrayIndex) const {
        std::shared_lock lock(_bufferLock);
        if (arrayIndex < 0 || static_cast<std::size_t>(arrayIndex) > array.size()) {
            throw ArgumentOutOfRangeException("arrayIndex");
        }
        if (array.size() - static_cast<std::size_t>(arrayIndex) < static_cast<std::size_t>(_size)) {
            throw ArgumentException("Argument_InvalidOffLen");
        }
        std::size_t next = static_cast<std::size_t>(arrayIndex);
        CopyItems([&](const T& item) { array[next++] = item; });
    }

    void Clear() {
        std::unique_lock lock(_bufferLock);
        std::int32_t index = _head;
        for (std::int32_t count = _size; count > 0; --count) {
            _array[static_cast<std::size_t>(index)] = T{};
            index = Next(index);
        }
        _head = 0;
        _tail = 0;
        _size = 0;
    }

    // Gives back storage when less than 90% of it is in use.
    void TrimExcess() {
        std::unique_lock lock(_bufferLock);
        auto threshold = static_cast<std::int32_t>(static_cast<double>(Length()) * 0.9);
        if (_size < threshold) {
            SetCapacity(_size);
        }
    }

    // The array's length, for callers and tests that watch the growth.
    std::int32_t Capacity() const {
        std::shared_lock lock(_bufferLock);
        return Length();
    }

    // A lock for callers that need several operations to act as one.
    std::mutex& SyncRoot() { return _syncRoot; }

private:
    static constexpr std::int32_t _MinimumGrow = 4;
    static constexpr std::int32_t _ShrinkThreshold = 32;
    static constexpr std::int32_t _GrowFactor = 200;  // percent
    static constexpr std::int32_t _DefaultCapacity = 4;

    std::int32_t Length() const { return static_cast<std::int32_t>(_array.size()); }
    // The slot after `index`, wrapping at the end (a compare is cheaper than % under the lock).
    std::int32_t Next(std::int32_t index) const { return index + 1 == Length() ? 0 : index + 1; }

    // Exclusive lock held; the queue is not empty.
    T TakeHead() {
        T item = std::move(_array[static_cast<std::size_t>(_head)]);
        _array[static_cast<std::size_t>(_head)] = T{};
        _head = Next(_head);
        --_size;
        return item;
    }

    // Lock held (either mode). Visits the items in queue order.
    template <class Visit>
    void CopyItems(Visit&& visit) const {
        std::int32_t index = _head;
        for (std::int32_t count = _size; count > 0; --count) {
            visit(_array[static_cast<std::size_t>(index)]);
            index = Next(index);
        }
    }

    // Exclusive lock held. Moves the items, in order, to the start of a new array.
    void SetCapacity(std::int32_t capacity) {
        std::vector<T> grown(static_cast<std::size_t>(capacity));
        std::int32_t index = _head;
        for (std::int32_t i = 0; i < _size; ++i) {
            grown[static_cast<std::size_t>(i)] = std::move(_array[static_cast<std::size_t>(index)]);
            index = Next(index);
        }
        _array = std::move(grown);
        _head = 0;
        _tail = (_size == capacity) ? 0 : _size;
    }

    alignas(64) std::vector<T> _array;  // guarded by _bufferLock, like the three counters
    std::int32_t _head = 0;
    std::int32_t _tail = 0;
    std::int32_t _size = 0;
    alignas(64) mutable ReaderWriterLock _bufferLock;
    std::mutex _syncRoot;
};

}  // namespace Vorn
