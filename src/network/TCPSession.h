#pragma once

#include "network/Session.h"

namespace Vorn::Framework::Network {

// A session over a TCP stream socket; concrete sessions plug in their sender
// and receiver.
class TCPSession : public Session {
protected:
    explicit TCPSession(ConstructionKey key) : Session(key) {}

    std::shared_ptr<Socket> CreateSocket(AddressFamily addressFamily) override {
        return std::make_shared<Socket>(addressFamily, SocketType::Stream, ProtocolType::Tcp);
    }
    void BeforeDisconnect() override {}
};

// A session over a connected UDP socket: each datagram read is handed to the
// receiver as it comes. The stream options (keep-alive, no-delay) do not apply.
class UDPSession : public Session {
protected:
    explicit UDPSession(ConstructionKey key) : Session(key) {}

    std::shared_ptr<Socket> CreateSocket(AddressFamily addressFamily) override {
        return std::make_shared<Socket>(addressFamily, SocketType::Dgram, ProtocolType::Udp);
    }
};

}  // namespace Vorn::Framework::Network
