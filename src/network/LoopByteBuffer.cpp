/*
 * Moves bytes through a ring that grows when a write does not fit. A read checks the content under
 * the shared lock, copies, then publishes a new read position; a write makes room first, copies,
 * then publishes a new write position. Equal positions mean empty, so one byte stays unused and a
 * ring of length 8 holds at most 7. Both copies split in two where the data crosses the end of the
 * storage.
 */
#include "network/LoopByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "base/Exceptions.h"
#include "network/BufferExceptions.h"

namespace Vorn::Core {

namespace {

// Also replaces zero or negative requests, which keeps the length a valid divisor for Wrap.
constexpr int32_t MIN_CAPACITY = 4;
constexpr std::size_t STORAGE_ALIGNMENT = 64;

// A position moved by any count, negative ones included, stays inside the ring.
int32_t Wrap(int64_t position, int32_t length) {
    // The remainder of a negative number is negative in C++, hence the added length: position 2
    // moved by -5 in a ring of 8 gives -3, then 5.
    return static_cast<int32_t>(((position % length) + length) % length);
}

}  // namespace

LoopByteBuffer::LoopByteBuffer(int32_t capacity)
    : _buffer(Allocate(std::max(capacity, MIN_CAPACITY))),
      _length(std::max(capacity, MIN_CAPACITY)) {}

LoopByteBuffer::Storage LoopByteBuffer::Allocate(int32_t length) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 is rounded up to 128.
    // The surplus is not used; _length stays 100. The memory must go back through std::free, as
    // FreeStorage does.
    std::size_t size = (static_cast<std::size_t>(length) + STORAGE_ALIGNMENT - 1) /
                       STORAGE_ALIGNMENT * STORAGE_ALIGNMENT;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(STORAGE_ALIGNMENT, size));
    if (p == nullptr)
        throw std::bad_alloc();
    return Storage(p);
}

// The caller holds the lock, so the positions and the length belong to the same storage. With
// length 8, read 6 and write 2, the content wraps and counts 2 + 8 - 6 = 4.
int32_t LoopByteBuffer::CountUnlocked() const {
    int32_t read = _readPos.load(std::memory_order_acquire);
    int32_t write = _writePos.load(std::memory_order_acquire);
    return write >= read ? write - read : write + _length - read;
}

// Complements CountUnlocked to _length - 1: with length 8, read 6 and write 2, there are 3 free
// bytes beside the 4 in use.
int32_t LoopByteBuffer::AviliableSizeUnlocked() const {
    int32_t read = _readPos.load(std::memory_order_acquire);
    int32_t write = _writePos.load(std::memory_order_acquire);
    if (read == write)
        return _length - 1;
    if (read < write)
        return _length - 1 - write + read;
    return read - write - 1;
}

int32_t LoopByteBuffer::Count() {
    std::shared_lock lock(_bufferLock);
    return CountUnlocked();
}

int32_t LoopByteBuffer::Capacity() {
    std::shared_lock lock(_bufferLock);
    return _length;
}

int32_t LoopByteBuffer::AviliableSize() {
    std::shared_lock lock(_bufferLock);
    return AviliableSizeUnlocked();
}

// Only the positions return to zero; the storage keeps its grown size and its old bytes.
void LoopByteBuffer::Reset() {
    _readPos.store(0);
    _writePos.store(0);
}

void LoopByteBuffer::CopyOut(uint8_t* destination, int32_t count) {
    int32_t read = _readPos.load(std::memory_order_relaxed);
    // The part up to the end of the storage. With length 8, read 6 and count 5, it is 2 bytes, the
    // other 3 come from the start, and the read position becomes 3.
    int32_t first = std::min(count, _length - read);
    std::memcpy(destination, _buffer.get() + read, static_cast<std::size_t>(first));
    if (first < count) {
        std::memcpy(destination + first, _buffer.get(), static_cast<std::size_t>(count - first));
    }
    // Release: the writer may reuse these bytes once it sees the new position.
    _readPos.store(Advance(read, count), std::memory_order_release);
}

template <std::size_t N>
void LoopByteBuffer::CopyOutFixed(uint8_t (&destination)[N]) {
    int32_t read = _readPos.load(std::memory_order_relaxed);
    const uint8_t* storage = _buffer.get();
    // Strictly less: a read ending exactly at the length takes the loop, because the position must
    // then become 0 and not _length.
    if (read + static_cast<int32_t>(N) < _length) {
        std::memcpy(destination, storage + read, N);
        _readPos.store(read + static_cast<int32_t>(N), std::memory_order_release);
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        destination[i] = storage[read];
        read = read + 1 == _length ? 0 : read + 1;
    }
    _readPos.store(read, std::memory_order_release);
}

void LoopByteBuffer::ReadBytes(void* destinationArray, int32_t byteCount) {
    ReadBytes(destinationArray, 0, byteCount);
}

void LoopByteBuffer::ReadBytes(void* destinationArray, int32_t destinationIndex,
                               int32_t byteCount) {
    // Zero and negative counts are ignored here, whereas WriteBytes rejects a negative one.
    if (byteCount <= 0)
        return;
    std::shared_lock lock(_bufferLock);
    // Checked before copying, so a failed read consumes nothing and can be repeated once more
    // bytes have arrived.
    if (CountUnlocked() < byteCount) {
        throw SystemException("SeekReadBytes has not enough bytes " + std::to_string(byteCount));
    }
    CopyOut(static_cast<uint8_t*>(destinationArray) + destinationIndex, byteCount);
}

int32_t LoopByteBuffer::ReadInt() {
    std::shared_lock lock(_bufferLock);
    if (CountUnlocked() < 4)
        throw BufferOutOfRangeException();
    uint8_t b[4];
    CopyOutFixed(b);
    // Widened to unsigned before shifting, so a first byte of 0x80 or more does not overflow a
    // signed int. The bytes 00 00 01 2C give 300.
    return static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                                (uint32_t{b[2]} << 8) | uint32_t{b[3]});
}

// The sign comes back through the final cast: FF FE gives -2.
int16_t LoopByteBuffer::ReadShort() {
    std::shared_lock lock(_bufferLock);
    if (CountUnlocked() < 2)
        throw BufferOutOfRangeException();
    uint8_t b[2];
    CopyOutFixed(b);
    return static_cast<int16_t>((uint16_t{b[0]} << 8) | uint16_t{b[1]});
}

// Moves without comparing the count with the content; a negative count steps back. The caller must
// stay within bytes that are still valid.
void LoopByteBuffer::SeekRead(int32_t count) {
    // Shared lock: growth on the writing thread moves the read position too.
    std::shared_lock lock(_bufferLock);
    _readPos.store(Wrap(int64_t{_readPos.load()} + count, _length), std::memory_order_release);
}

// The scratch array belongs to the writing thread. 300 is stored as 01 2C, the order ReadShort
// expects.
void LoopByteBuffer::WriteShort(int16_t data) {
    auto value = static_cast<uint16_t>(data);
    _writeTempBuffer[0] = static_cast<uint8_t>(value >> 8);
    _writeTempBuffer[1] = static_cast<uint8_t>(value);
    WriteBytes(_writeTempBuffer.data(), 0, 2);
}

void LoopByteBuffer::WriteInt(int32_t data) {
    auto value = static_cast<uint32_t>(data);
    _writeTempBuffer[0] = static_cast<uint8_t>(value >> 24);
    _writeTempBuffer[1] = static_cast<uint8_t>(value >> 16);
    _writeTempBuffer[2] = static_cast<uint8_t>(value >> 8);
    _writeTempBuffer[3] = static_cast<uint8_t>(value);
    WriteBytes(_writeTempBuffer.data(), 0, 4);
}

void LoopByteBuffer::WriteBytes(const void* sourceBytes, int32_t count) {
    WriteBytes(sourceBytes, 0, count);
}

void LoopByteBuffer::WriteBytes(const void* sourceBytes, int32_t sourceIndex, int32_t count) {
    if (count < 0)
        throw ArgumentOutOfRangeException("count");
    if (count == 0)
        return;
    // The answer stays valid without the lock: meanwhile the reader can only free more space.
    if (AviliableSize() < count)
        EnsureCapacity(count);
    // Only this thread replaces the storage, so it may copy without the lock: the
    // reader never touches the free part that is written here.
    const auto* source = static_cast<const uint8_t*>(sourceBytes) + sourceIndex;
    // Loaded after the growth, which may have moved the write position.
    int32_t write = _writePos.load(std::memory_order_relaxed);
    int32_t first = std::min(count, _length - write);
    std::memcpy(_buffer.get() + write, source, static_cast<std::size_t>(first));
    if (first < count) {
        std::memcpy(_buffer.get(), source + first, static_cast<std::size_t>(count - first));
    }
    // Release: the reader sees the bytes before the position that shows them.
    _writePos.store(Advance(write, count), std::memory_order_release);
}

// Needs no lock, because growth happens on this same thread. Moving forward shows the reader
// whatever bytes lie there, so they must be in place first.
void LoopByteBuffer::SeekWrite(int32_t count) {
    _writePos.store(Wrap(int64_t{_writePos.load()} + count, _length), std::memory_order_release);
}

void LoopByteBuffer::EnsureCapacity(int32_t min) {
    std::unique_lock lock(_bufferLock);
    // At least double, so repeated small writes seldom reallocate; the extra 1 is the unused byte.
    // Length 16 grows to 32 for 4 more bytes and to 117 for 100. The sums are 64-bit so they
    // cannot overflow.
    int64_t wanted = std::max(int64_t{_length} + min + 1, int64_t{_length} * 2);
    if (wanted > std::numeric_limits<int32_t>::max()) {
        // The storage is indexed by int32; no ring can hold more.
        wanted = std::numeric_limits<int32_t>::max();
        // Thrown before anything is replaced, so the content survives.
        if (wanted < int64_t{_length} + min + 1)
            throw ArgumentOutOfRangeException("count");
    }
    auto length = static_cast<int32_t>(wanted);
    Storage next = Allocate(length);
    int32_t read = _readPos.load();
    int32_t write = _writePos.load();
    // Unwrapped content keeps its offsets, so both positions stay valid. An empty ring matches
    // neither branch and copies nothing.
    if (read < write) {
        std::memcpy(next.get() + read, _buffer.get() + read,
                    static_cast<std::size_t>(write - read));
    } else if (write < read) {
        // Wrapped content is straightened to start at 0, since the old wrap point means nothing in
        // the longer storage. With length 8, read 6 and write 2, the tail is 2 bytes and the
        // positions become 0 and 4.
        int32_t tail = _length - read;
        std::memcpy(next.get(), _buffer.get() + read, static_cast<std::size_t>(tail));
        std::memcpy(next.get() + tail, _buffer.get(), static_cast<std::size_t>(write));
        _writePos.store(write + tail);
        _readPos.store(0);
    }
    // Frees the old storage, which is why the exclusive lock must still be held: no reader can be
    // copying from it.
    _buffer = std::move(next);
    _length = length;
}

}  // namespace Vorn::Core
