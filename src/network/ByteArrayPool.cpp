/*
 * Lends out byte arrays by size class and keeps returned ones for reuse. GetByteArray maps the
 * count to a class and allocates only when that class has no array left; ReturnByteArray files an
 * array by its actual length, not by the count once asked for.
 */
#include "network/ByteArrayPool.h"

#include <limits>

#include "base/Exceptions.h"

namespace Vorn::Framework {

int32_t ByteArraySizeClass(int32_t count, int32_t minSize, int32_t maxStepSize) {
    int32_t value = count >> minSize;
    if (value <= 0)
        return value;
    int32_t shifts = 0;
    // With minSize 4 and maxStepSize 10, 100 gives 6, which takes 3 shifts to reach 0: class 3.
    // 5000 gives 312, which stops after 6 shifts with 4 left: class 10.
    while (value != 0 && shifts < maxStepSize - minSize) {
        value >>= 1;
        ++shifts;
    }
    return shifts + value;
}

ByteArrayPool::ByteArrayPool(int32_t stepSize) : _maxStepSize(stepSize > 4 ? stepSize : 10) {}

int32_t ByteArrayPool::ArraySize(int32_t sizeClass) const {
    // Computed in 64 bits so that the range check sees the true size before it is narrowed.
    int64_t size =
        sizeClass <= _maxStepSize
            ? (int64_t{1} << (sizeClass + _minSize)) - 1
            : (int64_t{sizeClass} + 1 - _maxStepSize + _minSize) * (int64_t{1} << _maxStepSize) - 1;
    if (size > std::numeric_limits<int32_t>::max())
        throw ArgumentOutOfRangeException("count");
    return static_cast<int32_t>(size);
}

std::vector<uint8_t> ByteArrayPool::GetByteArray(int32_t count) {
    if (count < 0)
        throw ArgumentOutOfRangeException("count");
    int32_t sizeClass = ByteArraySizeClass(count, _minSize, _maxStepSize);
    auto& stack = _bytesPool[sizeClass];
    if (stack.empty())
        stack.push(std::vector<uint8_t>(static_cast<std::size_t>(ArraySize(sizeClass))));
    std::vector<uint8_t> array = std::move(stack.top());
    stack.pop();
    return array;
}

void ByteArrayPool::ReturnByteArray(std::vector<uint8_t> buffer) {
    int32_t sizeClass =
        ByteArraySizeClass(static_cast<int32_t>(buffer.size()), _minSize, _maxStepSize);
    _bytesPool[sizeClass].push(std::move(buffer));
}

}  // namespace Vorn::Framework
