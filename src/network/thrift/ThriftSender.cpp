#include "network/thrift/ThriftSender.h"

#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "base/Exceptions.h"
#include "network/thrift/ThriftMapping.h"

namespace Vorn::Framework::Network::Thrift {

void ThriftSender::Send(const apache::thrift::TBase& msg) {
    // The identifier first: a record without one must leave no partial frame.
    int32_t id = ThriftMapping::GetMsgID(msg);
    auto transport = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol protocol(transport);
    msg.write(&protocol);
    uint8_t* bytes;
    uint32_t size;
    transport->getBuffer(&bytes, &size);
    _Bytes.assign(bytes, bytes + size);

    _sendBuffer.WriteInt(id);
    _sendBuffer.WriteBytes(_prefixBytes, 0, 4);
    // No header: the receiver skips whatever header a frame carries.
    _sendBuffer.WriteShort(0);
    _sendBuffer.WriteInt(static_cast<int32_t>(_Bytes.size()));
    _sendBuffer.WriteBytes(_Bytes.data(), 0, static_cast<int32_t>(_Bytes.size()));
    DoSend();
}

}  // namespace Vorn::Framework::Network::Thrift
