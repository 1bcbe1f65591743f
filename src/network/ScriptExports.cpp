#include "network/ScriptExports.h"

#include <string>

#include "binding/Binding.h"
#include "engine/Debug.h"
#include "network/Session.h"
#include "network/TCPSession.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSender.h"
#include "network/script/LuaByteSession.h"

namespace Vorn::Framework::Network {

using Vorn::Script::Binding::ByteString;
using Lua::LuaByteReceiver;
using Lua::LuaByteSender;
using Lua::LuaByteSession;

namespace {

// Scripts see a disconnection's cause as its message, or nil for a clean close.
ISession::DisconnectedHandler DisconnectedWithMessage(const Delegate<void(const std::string&)>& script) {
    return ISession::DisconnectedHandler(script.Identity(), [script](std::exception_ptr error) {
        script(error ? Engine::Debug::Describe(error) : std::string());
    });
}

}  // namespace

void OpenNetworkScriptExports(Vorn::Script::Binding::LuaState& state) {
    state
        .Module("Vorn.Framework.Network")
        // session: Connect(address, port, function(ok)); Disconnect(); Update();
        // IsConnected -> bool; AddOnConnected(function(ok)); RemoveOnConnected(fn);
        // AddOnDisconnected(function(message)); RemoveOnDisconnected(fn)
        .Class<Session>("Session")
        .Method("Connect",
                [](Session& self, const std::string& address, std::int32_t port,
                   const ISession::ConnectedHandler& onConnected) { self.Connect(address, port, onConnected); })
        .Method("Disconnect", &Session::Disconnect)
        .Method("Update", &Session::Update)
        .Property("IsConnected", [](const Session& self) { return self.IsConnected(); })
        .Method("AddOnConnected", [](Session& self, const ISession::ConnectedHandler& h) { self.AddOnConnected(h); })
        .Method("RemoveOnConnected",
                [](Session& self, const ISession::ConnectedHandler& h) { self.RemoveOnConnected(h); })
        .Method("AddOnDisconnected", [](Session& self, const Delegate<void(const std::string&)>& h) {
            self.AddOnDisconnected(DisconnectedWithMessage(h));
        })
        .Method("RemoveOnDisconnected", [](Session& self, const Delegate<void(const std::string&)>& h) {
            self.RemoveOnDisconnected(DisconnectedWithMessage(h));
        })
        .End()
        .Class<TCPSession>("TCPSession")
        .Base<Session>()
        .End();
    state
        .Module("Vorn.Framework.Network.Lua")
        // LuaByteSender.Send(bodyLength, body): queues one frame of the first bodyLength bytes of body
        .Class<LuaByteSender>("LuaByteSender")
        .Method("Send",
                [](LuaByteSender& self, std::int32_t bodyLength, const ByteString& body) {
                    if (bodyLength < 0 || static_cast<std::size_t>(bodyLength) > body.size()) {
                        throw ArgumentOutOfRangeException("bodyLength");
                    }
                    self.Send(bodyLength, body.data());
                })
        .End()
        // LuaByteReceiver:Listen(function(body)): body is a byte string, called once per frame received
        .Class<LuaByteReceiver>("LuaByteReceiver")
        .Method("Listen", [](LuaByteReceiver& self, const LuaByteReceiver::Listener& listener) { self.Listen(listener); })
        // The queue's bounds (messages, bytes of bodies) and the bodies one frame hands out
        .Property(
            "MaxQueuedMessages", [](const LuaByteReceiver& self) { return self.MaxQueuedMessages(); },
            [](LuaByteReceiver& self, std::int32_t value) { self.SetMaxQueuedMessages(value); })
        .Property(
            "MaxQueuedBytes", [](const LuaByteReceiver& self) { return static_cast<double>(self.MaxQueuedBytes()); },
            [](LuaByteReceiver& self, double value) { self.SetMaxQueuedBytes(static_cast<std::int64_t>(value)); })
        .Property(
            "MaxMessagesPerUpdate", [](const LuaByteReceiver& self) { return self.MaxMessagesPerUpdate(); },
            [](LuaByteReceiver& self, std::int32_t value) { self.SetMaxMessagesPerUpdate(value); })
        .End()
        // LuaByteSession.New(); session:ListenConnected(function(ok));
        // session:ListenDisconnected(function(message)); LuaByteReceiver, LuaByteSender (read)
        .Class<LuaByteSession>("LuaByteSession")
        .Base<TCPSession>()
        .Factory([] { return LuaByteSession::Create(); })
        .Method("ListenConnected",
                [](LuaByteSession& self, const ISession::ConnectedHandler& h) { self.ListenConnected(h); })
        .Method("ListenDisconnected", [](LuaByteSession& self, const Delegate<void(const std::string&)>& h) {
            self.ListenDisconnected(DisconnectedWithMessage(h));
        })
        .Property("LuaByteReceiver", [](const LuaByteSession& self) { return self.LuaByteReceiver(); })
        .Property("LuaByteSender", [](const LuaByteSession& self) { return self.LuaByteSender(); })
        .End();
}

}  // namespace Vorn::Framework::Network
