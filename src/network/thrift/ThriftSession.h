#pragma once

#include <memory>

#include "network/TCPSession.h"
#include "network/thrift/ThriftReceiver.h"
#include "network/thrift/ThriftSender.h"

// A session that carries the game protocol's message records natively, in the
// native-record frame over TCP. Threads as for Session.
namespace Vorn::Framework::Network::Thrift {

class ThriftSession : public TCPSession {
public:
    static std::shared_ptr<ThriftSession> Create() { return Session::Create<ThriftSession>(); }

    explicit ThriftSession(ConstructionKey key);

    const std::shared_ptr<::Vorn::Framework::Network::Thrift::ThriftReceiver>& ThriftReceiver()
        const {
        return _receiver;
    }
    const std::shared_ptr<::Vorn::Framework::Network::Thrift::ThriftSender>& ThriftSender() const {
        return _sender;
    }
    Sender<>* GetSender() override { return _sender.get(); }

private:
    std::shared_ptr<::Vorn::Framework::Network::Thrift::ThriftReceiver> _receiver;
    std::shared_ptr<::Vorn::Framework::Network::Thrift::ThriftSender> _sender;
};

}  // namespace Vorn::Framework::Network::Thrift
