#pragma once

#include <cstdint>
#include <stack>
#include <unordered_map>
#include <vector>

namespace Vorn::Framework {

// Size class of a byte count for the array pools: the bit length of
// count >> minSize below 2^maxStepSize, then one class per further 2^maxStepSize
// bytes. Both pools sort their arrays with it.
int32_t ByteArraySizeClass(int32_t count, int32_t minSize, int32_t maxStepSize);

// A pool of byte arrays sorted into size classes; last returned, first reused.
// Single-threaded.
class ByteArrayPool {
public:
    ByteArrayPool() = default;
    // stepSize above 4 sets the step; anything else keeps 10.
    explicit ByteArrayPool(int32_t stepSize);

    // An array of at least count bytes (its content is whatever it held).
    std::vector<uint8_t> GetByteArray(int32_t count);
    // Puts the array back into the class of its length; it is not cleared.
    void ReturnByteArray(std::vector<uint8_t> buffer);

    int32_t MaxStepSize() const { return _maxStepSize; }

private:
    int32_t ArraySize(int32_t sizeClass) const;

    int32_t _minSize = 4;
    int32_t _maxStepSize = 10;
    std::unordered_map<int32_t, std::stack<std::vector<uint8_t>>> _bytesPool;
};

}  // namespace Vorn::Framework
