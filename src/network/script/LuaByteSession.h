#pragma once

#include <memory>

#include "network/TCPSession.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSender.h"

namespace Vorn::Framework::Network::Lua {

// The session the scripts talk to their server through: script frames over TCP,
// bodies handed to and taken from the scripts as byte strings.
// Threads as for Session.
class LuaByteSession : public TCPSession {
public:
    static std::shared_ptr<LuaByteSession> Create() { return Session::Create<LuaByteSession>(); }

    explicit LuaByteSession(ConstructionKey key);

    const std::shared_ptr<::Vorn::Framework::Network::Lua::LuaByteReceiver>& LuaByteReceiver()
        const {
        return _receiver;
    }
    const std::shared_ptr<::Vorn::Framework::Network::Lua::LuaByteSender>& LuaByteSender() const {
        return _sender;
    }

    void ListenConnected(const ConnectedHandler& callback) { OnConnected.Add(callback); }
    void ListenDisconnected(const DisconnectedHandler& callback) { OnDisconnected.Add(callback); }

private:
    std::shared_ptr<::Vorn::Framework::Network::Lua::LuaByteReceiver> _receiver;
    std::shared_ptr<::Vorn::Framework::Network::Lua::LuaByteSender> _sender;
};

}  // namespace Vorn::Framework::Network::Lua
