/*
 * Keeps a fixed block of bytes with separate read and write positions. Pushes and reads go through
 * CheckRange before they touch the storage or move a position, so a failed call changes nothing.
 * Compact makes room by combining Read, Clear and PushBytes.
 */
#include "network/ByteBuffer.h"

#include <algorithm>

#include "base/Exceptions.h"

namespace Vorn {

ByteBuffer::ByteBuffer(int32_t capacity) {
    if (capacity < 0)
        throw ArgumentOutOfRangeException("capacity");
    m_buffer.assign(static_cast<std::size_t>(capacity), 0);
    m_Capacity = capacity;
}

// The given bytes count as already written, so the buffer starts full: reads begin at 0, and a
// push of one or more bytes fails until Clear or Compact frees room.
ByteBuffer::ByteBuffer(std::vector<uint8_t> buf)
    : m_buffer(std::move(buf)),
      m_CurrentLength(static_cast<int32_t>(m_buffer.size())),
      m_Capacity(static_cast<int32_t>(m_buffer.size())) {}

void ByteBuffer::CheckRange(int64_t index, int64_t count) const {
    // The limit is the storage size, not m_CurrentLength; DistToEnd tells how many written bytes
    // remain. The 64-bit sum cannot overflow for int32_t arguments.
    if (index < 0 || count < 0 || index + count > static_cast<int64_t>(m_buffer.size())) {
        throw IndexOutOfRangeException();
    }
}

void ByteBuffer::PushByte(uint8_t b) {
    CheckRange(m_CurrentLength, 1);
    m_buffer[static_cast<std::size_t>(m_CurrentLength)] = b;
    ++m_CurrentLength;
}

void ByteBuffer::PushBytes(const std::vector<uint8_t>& buf) {
    PushBytes(buf, static_cast<int32_t>(buf.size()));
}

void ByteBuffer::PushBytes(const std::vector<uint8_t>& buf, int32_t size) {
    if (size < 0 || static_cast<std::size_t>(size) > buf.size())
        throw IndexOutOfRangeException();
    CheckRange(m_CurrentLength, size);
    std::copy_n(buf.begin(), size, m_buffer.begin() + m_CurrentLength);
    m_CurrentLength += size;
}

uint8_t ByteBuffer::Read() {
    CheckRange(m_CurrentPosition, 1);
    return m_buffer[static_cast<std::size_t>(m_CurrentPosition++)];
}

std::vector<uint8_t> ByteBuffer::Read(int32_t length) {
    CheckRange(m_CurrentPosition, length);
    auto begin = m_buffer.begin() + m_CurrentPosition;
    std::vector<uint8_t> result(begin, begin + length);
    m_CurrentPosition += length;
    return result;
}

void ByteBuffer::Compact() {
    if (m_CurrentPosition == 0)
        return;
    if (m_CurrentLength - m_CurrentPosition <= 0) {
        Clear();
        return;
    }
    // Read copies the bytes out first because Clear zeroes the whole storage. With length 6 and
    // position 4, two bytes are kept, leaving length 2 and position 0.
    std::vector<uint8_t> unread = Read(m_CurrentLength - m_CurrentPosition);
    Clear();
    PushBytes(unread);
}

void ByteBuffer::Clear() {
    m_buffer.assign(static_cast<std::size_t>(m_Capacity), 0);
    m_CurrentPosition = 0;
    m_CurrentLength = 0;
}

}  // namespace Vorn
