/*
 * Builds the session around a record receiver and sender that it owns, and connects both to the
 * base class through raw pointers.
 */
#include "network/thrift/ThriftSession.h"

namespace Vorn::Framework::Network::Thrift {

ThriftSession::ThriftSession(ConstructionKey key)
    : TCPSession(key),
      _receiver(std::make_shared<::Vorn::Framework::Network::Thrift::ThriftReceiver>()),
      _sender(std::make_shared<::Vorn::Framework::Network::Thrift::ThriftSender>()) {
    _sender->Init(this);
    SetReceiver(_receiver.get());
    SetSendBuffer(&_sender->GetBuffer());
}

}  // namespace Vorn::Framework::Network::Thrift
