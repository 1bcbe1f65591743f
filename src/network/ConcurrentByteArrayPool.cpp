/*
 * Shares byte arrays between threads, with one queue per size class. The constructor fixes the
 * number of classes from the largest size expected, and QueueOf creates each queue when it is
 * first needed. Getting and returning both find their queue by class, and a get that finds the
 * queue empty allocates instead of waiting.
 */
#include "network/ConcurrentByteArrayPool.h"

#include "base/Exceptions.h"
#include "network/ByteArrayPool.h"

namespace Vorn::Framework {

namespace {

constexpr int32_t CLASS_QUEUE_CAPACITY = 8;

}  // namespace

ConcurrentByteArrayPool::ConcurrentByteArrayPool(int32_t maxBuffSize) {
    if (maxBuffSize < 0)
        throw ArgumentOutOfRangeException("maxBuffSize");
    // A larger step puts more bytes into each class, which lowers the class of maxBuffSize until
    // it fits below BuffMapSize.
    while (ByteArraySizeClass(maxBuffSize, _minSize, _maxStepSize) >= BuffMapSize)
        ++_maxStepSize;
    _maxBuffSize = maxBuffSize;
    _slotCount = ByteArraySizeClass(maxBuffSize, _minSize, _maxStepSize) + 1;
    // make_unique value-initialises the slots to null, which QueueOf reads as "no queue yet".
    _bytesPool = std::make_unique<std::atomic<ClassQueue*>[]>(static_cast<std::size_t>(_slotCount));
}

ConcurrentByteArrayPool::~ConcurrentByteArrayPool() {
    // Deleting a null slot does nothing. No other thread may still be using the pool here.
    for (int32_t i = 0; i < _slotCount; ++i)
        delete _bytesPool[i].load();
}

int32_t ConcurrentByteArrayPool::ArraySize(int32_t sizeClass) const {
    if (sizeClass <= _maxStepSize - _minSize)
        return (int32_t{1} << (sizeClass + _minSize)) - 1;
    int64_t size =
        (int64_t{sizeClass} + 1 - _maxStepSize + _minSize) * (int64_t{1} << _maxStepSize) - 1;
    return static_cast<int32_t>(size);
}

ConcurrentByteArrayPool::ClassQueue& ConcurrentByteArrayPool::QueueOf(int32_t sizeClass) {
    // A count or array whose class lies above that of maxBuffSize ends here with an exception.
    if (sizeClass < 0 || sizeClass >= _slotCount)
        throw IndexOutOfRangeException();
    auto& slot = _bytesPool[sizeClass];
    ClassQueue* queue = slot.load(std::memory_order_acquire);
    if (queue != nullptr)
        return *queue;
    auto made = std::make_unique<ClassQueue>(CLASS_QUEUE_CAPACITY);
    // On failure this stores the winner's pointer in `queue`, and `made` frees the spare. The
    // strong form matters: a spurious failure would leave `queue` null for the return below.
    // Release order publishes the finished queue to the acquire load above.
    if (slot.compare_exchange_strong(queue, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *queue;  // another thread installed its queue first
}

std::vector<uint8_t> ConcurrentByteArrayPool::GetByteArray(int32_t count) {
    if (count < 0)
        throw ArgumentOutOfRangeException("count");
    int32_t sizeClass = ByteArraySizeClass(count, _minSize, _maxStepSize);
    std::vector<uint8_t> array;
    // An empty class makes a new array (taking one in the same hold: two threads
    // may both find the last one).
    if (QueueOf(sizeClass).TryDequeue(array))
        return array;
    return std::vector<uint8_t>(static_cast<std::size_t>(ArraySize(sizeClass)));
}

void ConcurrentByteArrayPool::ReturnByteArray(std::vector<uint8_t> buffer) {
    int32_t sizeClass =
        ByteArraySizeClass(static_cast<int32_t>(buffer.size()), _minSize, _maxStepSize);
    QueueOf(sizeClass).Enqueue(std::move(buffer));
}

}  // namespace Vorn::Framework
