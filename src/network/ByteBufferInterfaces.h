#pragma once

#include <cstdint>

// The views the codecs and the session loops take of a byte buffer: one side
// reads, the other writes, and both can ask how much is there.
namespace Vorn::Core {

class IBufferSeeker {
public:
    virtual ~IBufferSeeker() = default;
    // Bytes that can be read.
    virtual int32_t Count() = 0;
    // Size of the storage.
    virtual int32_t Capacity() = 0;
    virtual void Reset() = 0;
};

class IByteBufferReader : public virtual IBufferSeeker {
public:
    virtual void ReadBytes(void* destinationArray, int32_t byteCount) = 0;
    virtual void ReadBytes(void* destinationArray, int32_t destinationIndex, int32_t byteCount) = 0;
    virtual int32_t ReadInt() = 0;
    virtual int16_t ReadShort() = 0;
    virtual void SeekRead(int32_t count) = 0;
};

class IByteBufferWriter : public virtual IBufferSeeker {
public:
    virtual void WriteShort(int16_t data) = 0;
    virtual void WriteInt(int32_t data) = 0;
    virtual void WriteBytes(const void* sourceBytes, int32_t count) = 0;
    virtual void WriteBytes(const void* sourceBytes, int32_t sourceIndex, int32_t count) = 0;
    virtual void SeekWrite(int32_t count) = 0;
};

}  // namespace Vorn::Core
