/*
 * Hands out ByteBuffer objects from stacks indexed by size class, making a buffer when the stack
 * is empty. A request's class is one above its bit length, while a returned buffer's class is the
 * bit length of its capacity, so a reused buffer is larger than the request.
 */
#include "network/ByteBufferPool.h"

#include <algorithm>
#include <bit>

#include "base/Exceptions.h"

namespace Vorn::Framework::Network {

namespace {

int32_t BitLength(int32_t x) {
    return x <= 0 ? 0 : std::bit_width(static_cast<uint32_t>(x));
}

// The largest capacity an int32-sized buffer can have.
constexpr int32_t MAX_CLASS = 30;

}  // namespace

// Growing the cache moves the stacks, so a reference from an earlier call must not be used after
// another call.
std::vector<std::unique_ptr<ByteBuffer>>& ByteBufferPool::StackOf(int32_t sizeClass) {
    if (static_cast<std::size_t>(sizeClass) >= _byteBufferCache.size()) {
        _byteBufferCache.resize(static_cast<std::size_t>(sizeClass) + 1);
    }
    return _byteBufferCache[static_cast<std::size_t>(sizeClass)];
}

std::unique_ptr<ByteBuffer> ByteBufferPool::GetBuffer(int32_t bufferSize) {
    // 100 has bit length 7, so class 8 and a new capacity of 256. Zero or a negative size falls
    // back to minSize: class 4, 16 bytes.
    int32_t sizeClass = std::max(BitLength(bufferSize), minSize) + 1;
    if (sizeClass > MAX_CLASS)
        throw ArgumentOutOfRangeException("bufferSize");
    auto& stack = StackOf(sizeClass);
    if (stack.empty())
        stack.push_back(std::make_unique<ByteBuffer>(int32_t{1} << sizeClass));
    std::unique_ptr<ByteBuffer> buffer = std::move(stack.back());
    stack.pop_back();
    return buffer;
}

void ByteBufferPool::ReturnBuffer(std::unique_ptr<ByteBuffer> buffer) {
    if (!buffer)
        throw ArgumentNullException("buffer");
    buffer->Clear();
    int32_t sizeClass = std::max(BitLength(buffer->Capacity()), minSize);
    StackOf(sizeClass).push_back(std::move(buffer));
}

}  // namespace Vorn::Framework::Network
