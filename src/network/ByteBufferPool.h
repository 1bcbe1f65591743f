#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "network/ByteBuffer.h"

namespace Vorn::Framework::Network {

// A pool of ByteBuffer objects by power-of-two capacity. A class's stack is made
// the first time that class is asked for or given back. Single-threaded.
class ByteBufferPool {
public:
    static constexpr int32_t minSize = 3;

    ByteBufferPool() = default;

    // A cleared buffer whose capacity is a power of two above bufferSize.
    std::unique_ptr<ByteBuffer> GetBuffer(int32_t bufferSize);
    // Clears the buffer and keeps it for later requests.
    void ReturnBuffer(std::unique_ptr<ByteBuffer> buffer);

private:
    std::vector<std::unique_ptr<ByteBuffer>>& StackOf(int32_t sizeClass);

    std::vector<std::vector<std::unique_ptr<ByteBuffer>>> _byteBufferCache;  // each a stack
};

}  // namespace Vorn::Framework::Network
