#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CQueue.h"

namespace Vorn::Framework {

// A pool of byte arrays in size classes that any number of threads may share:
// each class has its own locked first-in first-out queue, made on first use.
// Serves counts up to the maximum given at construction.
class ConcurrentByteArrayPool {
public:
    static constexpr int32_t BuffMapSize = 2048;

    explicit ConcurrentByteArrayPool(int32_t maxBuffSize);
    ~ConcurrentByteArrayPool();
    ConcurrentByteArrayPool(const ConcurrentByteArrayPool&) = delete;
    ConcurrentByteArrayPool& operator=(const ConcurrentByteArrayPool&) = delete;

    // An array of at least count bytes; a count whose class lies beyond the
    // pool's maximum is an index error.
    std::vector<uint8_t> GetByteArray(int32_t count);
    // Puts the array back into the class of its length; it is not cleared.
    void ReturnByteArray(std::vector<uint8_t> buffer);

    int32_t MaxStepSize() const { return _maxStepSize; }
    int32_t MaxBuffSize() const { return _maxBuffSize; }
    int32_t ClassSlotCount() const { return _slotCount; }

private:
    using ClassQueue = CQueue<std::vector<uint8_t>>;

    int32_t ArraySize(int32_t sizeClass) const;
    ClassQueue& QueueOf(int32_t sizeClass);

    int32_t _minSize = 4;
    int32_t _maxStepSize = 10;
    int32_t _maxBuffSize = 0;
    int32_t _slotCount = 0;
    // Slots start empty; two threads may both make a slot's queue, and the first
    // one installed is kept.
    std::unique_ptr<std::atomic<ClassQueue*>[]> _bytesPool;
};

}  // namespace Vorn::Framework
