#pragma once

#include <cstdint>
#include <string>

#include <thrift/TBase.h>
#include <thrift/protocol/TProtocol.h>

// The interface every generated game-protocol record implements: libthrift's
// TBase (read/write over any TProtocol) plus a direct path over memory for the
// receivers, a text form and a structural equality. A record is a value owned
// by one thread at a time.
namespace GameNetwork::Message {

class BinaryReader;
class BinaryWriter;

class MessageRecord : public apache::thrift::TBase {
public:
    ~MessageRecord() override = default;

    virtual uint32_t Read(apache::thrift::protocol::TProtocol* iprot) = 0;
    virtual uint32_t Write(apache::thrift::protocol::TProtocol* oprot) const = 0;
    // Same wire format as Read/Write, without the protocol's virtual calls.
    virtual uint32_t Read(BinaryReader& in) = 0;
    virtual uint32_t Write(BinaryWriter& out) const = 0;

    virtual std::string ToString() const = 0;
    // The record's class name, which is also its Thrift struct name.
    virtual const char* RecordName() const = 0;
    virtual bool Equals(const MessageRecord& other) const = 0;

    uint32_t read(apache::thrift::protocol::TProtocol* iprot) final { return Read(iprot); }
    uint32_t write(apache::thrift::protocol::TProtocol* oprot) const final { return Write(oprot); }
};

}  // namespace GameNetwork::Message
