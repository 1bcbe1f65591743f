#pragma once

#include <cstdint>
#include <vector>

#include <thrift/TBase.h>

#include "network/Sender.h"

// Frames one message record: identifier, prefix 00 01 00 00, an empty header,
// body length and the body in the Apache Thrift binary protocol (the frame
// ThriftReceiver reads). Main thread only.
namespace Vorn::Framework::Network::Thrift {

class ThriftSender : public Sender<const apache::thrift::TBase&> {
public:
    ThriftSender() = default;

    // Appends one frame and wakes the send loop. The record's type must have an
    // identifier (ArgumentException otherwise, and nothing is written). Not
    // connected: SessionDisconnectException, and the frame waits for the next
    // connection.
    void Send(const apache::thrift::TBase& msg) override;

private:
    std::vector<uint8_t> _Bytes;  // the body of the message being sent
    const uint8_t _prefixBytes[4] = {0x00, 0x01, 0x00, 0x00};
};

}  // namespace Vorn::Framework::Network::Thrift
