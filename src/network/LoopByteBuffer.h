#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <shared_mutex>

#include "base/ReaderWriterLock.h"

#include "network/ByteBufferInterfaces.h"

namespace Vorn::Core {

// The growable ring buffer between a session's threads and the frame codecs.
// One writing thread and one reading thread may use it at once: the writer moves
// only the write position, the reader only the read position, and the storage is
// replaced (by the writer, while growing) only under the exclusive lock, which
// every read of the content holds shared. Integers are big-endian.
// Reset and the seeks belong to the thread owning that side (Reset to both);
// SeekRead holds the shared lock so that it cannot meet a growth half-way.
class LoopByteBuffer : public IByteBufferReader, public IByteBufferWriter {
public:
    explicit LoopByteBuffer(int32_t capacity);
    LoopByteBuffer(const LoopByteBuffer&) = delete;
    LoopByteBuffer& operator=(const LoopByteBuffer&) = delete;

    void ReadBytes(void* destinationArray, int32_t byteCount) override;
    void ReadBytes(void* destinationArray, int32_t destinationIndex, int32_t byteCount) override;
    int32_t ReadInt() override;
    int16_t ReadShort() override;
    void SeekRead(int32_t count) override;
    int32_t Count() override;
    int32_t Capacity() override;
    void Reset() override;
    void WriteShort(int16_t data) override;
    void WriteInt(int32_t data) override;
    void WriteBytes(const void* sourceBytes, int32_t count) override;
    void WriteBytes(const void* sourceBytes, int32_t sourceIndex, int32_t count) override;
    void SeekWrite(int32_t count) override;

    // Free bytes: the most that can be written without growing.
    int32_t AviliableSize();

    // Reading thread: calls take(data, count) with the buffered bytes that lie
    // in one piece from the read position (those past the wrap point come with
    // the next call, once these are read), then moves the read position by what
    // take returns (0 to count) and returns that. Runs under the shared lock, so
    // take must not touch the buffer; a frame cutter reads the bytes in place.
    template <class Take>
    int32_t ReadContiguous(Take&& take) {
        std::shared_lock lock(_bufferLock);
        int32_t read = _readPos.load(std::memory_order_relaxed);
        int32_t count = std::min(CountUnlocked(), _length - read);
        int32_t taken = take(static_cast<const uint8_t*>(_buffer.get() + read), count);
        if (taken > 0)
            _readPos.store(Advance(read, taken), std::memory_order_release);
        return taken;
    }

private:
    struct FreeStorage {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Storage = std::unique_ptr<uint8_t[], FreeStorage>;

    // Storage aligned to a cache line: the block copies into and out of it are
    // much slower on unaligned addresses.
    static Storage Allocate(int32_t length);
    void EnsureCapacity(int32_t min);
    int32_t CountUnlocked() const;
    int32_t AviliableSizeUnlocked() const;
    // A position moved forward by a count that fits the ring (no division).
    int32_t Advance(int32_t position, int32_t count) const {
        int32_t next = position + count;
        return next >= _length ? next - _length : next;
    }
    // Copies count bytes from the read position; the caller holds the shared lock
    // and has checked the count.
    void CopyOut(uint8_t* destination, int32_t count);
    // The same for the integer widths, byte by byte across the wrap point.
    template <std::size_t N>
    void CopyOutFixed(uint8_t (&destination)[N]);

    ReaderWriterLock _bufferLock;  // exclusive only while _buffer is replaced
    Storage _buffer;
    int32_t _length = 0;  // length of _buffer, changed with it
    std::atomic<int32_t> _readPos{0};
    std::atomic<int32_t> _writePos{0};
    std::array<uint8_t, 4> _writeTempBuffer{};
};

}  // namespace Vorn::Core
