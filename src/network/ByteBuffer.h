#pragma once

#include <cstdint>
#include <vector>

namespace Vorn {

// A linear byte buffer: bytes are pushed at the write length and read from the
// read position. It never grows; writing past the storage is an index error.
// Single-threaded.
class ByteBuffer {
public:
    explicit ByteBuffer(int32_t capacity);
    explicit ByteBuffer(std::vector<uint8_t> buf);

    int32_t Positon() const { return m_CurrentPosition; }
    void SetPositon(int32_t value) { m_CurrentPosition = value; }
    int32_t Length() const { return m_CurrentLength; }
    int32_t Capacity() const { return m_Capacity; }
    const std::vector<uint8_t>& Buffer() const { return m_buffer; }

    void PushByte(uint8_t b);
    void PushBytes(const std::vector<uint8_t>& buf);
    void PushBytes(const std::vector<uint8_t>& buf, int32_t size);
    uint8_t Read();
    std::vector<uint8_t> Read(int32_t length);
    // Moves the unread bytes to the start.
    void Compact();
    // New zeroed storage of the same capacity; position and length 0.
    void Clear();
    void Seek(int32_t offset) { m_CurrentPosition += offset; }
    int32_t DistToEnd() const { return m_CurrentLength - m_CurrentPosition; }
    // True only once the position is past the length.
    bool End() const { return m_CurrentPosition > m_CurrentLength; }

private:
    void CheckRange(int64_t index, int64_t count) const;

    std::vector<uint8_t> m_buffer;
    int32_t m_CurrentPosition = 0;
    int32_t m_CurrentLength = 0;
    int32_t m_Capacity = 0;
};

}  // namespace Vorn
