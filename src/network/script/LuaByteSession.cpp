/*
 * Builds the session around one receiver and one sender that it owns, and hands the base class raw
 * pointers to the receiver and the sender's buffer.
 */
#include "network/script/LuaByteSession.h"

namespace Vorn::Framework::Network::Lua {

LuaByteSession::LuaByteSession(ConstructionKey key)
    : TCPSession(key),
      _receiver(std::make_shared<::Vorn::Framework::Network::Lua::LuaByteReceiver>()),
      _sender(std::make_shared<::Vorn::Framework::Network::Lua::LuaByteSender>()) {
    _sender->Init(this);
    SetReceiver(_receiver.get());
    SetSendBuffer(&_sender->GetBuffer());
}

}  // namespace Vorn::Framework::Network::Lua
