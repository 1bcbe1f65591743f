#pragma once

#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "protocol/BinaryReader.h"

// libthrift's binary protocol over a memory buffer, for reading records from an
// untrusted peer through the TProtocol interface: string and container lengths
// are checked against the limits and against the bytes left in the buffer
// before anything is allocated (libthrift alone sizes a string before it knows
// the bytes are there), and type bytes are checked before they are held as a
// TType. The nesting bound is the buffer's TConfiguration
// recursion limit. One thread at a time.
namespace GameNetwork::Message {

class BoundedBinaryProtocol
    : public apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer> {
public:
    explicit BoundedBinaryProtocol(std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer,
                                   ReaderLimits limits = {});

    uint32_t readFieldBegin_virt(std::string& name, apache::thrift::protocol::TType& fieldType,
                                 int16_t& fieldId) override;
    uint32_t readString_virt(std::string& value) override;
    uint32_t readBinary_virt(std::string& value) override;
    uint32_t readListBegin_virt(apache::thrift::protocol::TType& elementType,
                                uint32_t& size) override;
    uint32_t readSetBegin_virt(apache::thrift::protocol::TType& elementType,
                               uint32_t& size) override;
    uint32_t readMapBegin_virt(apache::thrift::protocol::TType& keyType,
                               apache::thrift::protocol::TType& valueType, uint32_t& size) override;

private:
    uint32_t ReadCount(uint32_t& size, size_t minimumBytesEach, const char* what);

    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> _buffer;
};

}  // namespace GameNetwork::Message
