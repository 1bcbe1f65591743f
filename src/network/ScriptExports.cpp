#include "network/ScriptExports.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "binding/Binding.h"
#include "engine/Debug.h"
#include "network/Receiver.h"
#include "network/Sender.h"
#include "network/Session.h"
#include "network/TCPSession.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSender.h"
#include "network/script/LuaByteSession.h"

namespace Vorn::Framework::Network {

using Lua::LuaByteReceiver;
using Lua::LuaByteSender;
using Lua::LuaByteSession;
using Vorn::Script::Binding::ByteString;

namespace {

// Scripts see a disconnection's cause as its message, or nil for a clean close.
ISession::DisconnectedHandler DisconnectedWithMessage(
    const Delegate<void(const std::string&)>& script) {
    return ISession::DisconnectedHandler(script.Identity(), [script](std::exception_ptr error) {
        script(error ? Engine::Debug::Describe(error) : std::string());
    });
}

using ScriptDisconnected = Delegate<void(const std::string&)>;

// session.OnConnected reads as one callback that fires the event (nil when it
// has no handler) and, written, replaces its handlers (nil clears them).
ISession::ConnectedHandler ReadOnConnected(Session& self) {
    if (self.OnConnected.Empty())
        return {};
    std::weak_ptr<Session> session = self.shared_from_this();
    return ISession::ConnectedHandler::FromCallable([session](bool ok) {
        if (auto alive = session.lock())
            alive->OnConnected.Invoke(ok);
    });
}

void WriteOnConnected(Session& self, const ISession::ConnectedHandler& handler) {
    self.OnConnected.Clear();
    if (handler)
        self.OnConnected.Add(handler);
}

// session.OnDisconnected: the same, with the cause as its message ("" for a
// clean close) on the script side.
ScriptDisconnected ReadOnDisconnected(Session& self) {
    if (self.OnDisconnected.Empty())
        return {};
    std::weak_ptr<Session> session = self.shared_from_this();
    return ScriptDisconnected::FromCallable([session](const std::string& message) {
        if (auto alive = session.lock()) {
            alive->OnDisconnected.Invoke(
                message.empty() ? std::exception_ptr()
                                : std::make_exception_ptr(std::runtime_error(message)));
        }
    });
}

void WriteOnDisconnected(Session& self, const ScriptDisconnected& handler) {
    self.OnDisconnected.Clear();
    if (handler)
        self.OnDisconnected.Add(DisconnectedWithMessage(handler));
}

// A part of a session as a script object that keeps the session alive while held.
template <class Part>
std::shared_ptr<Part> PartOf(Session& self, Part* part) {
    return part ? std::shared_ptr<Part>(self.shared_from_this(), part) : nullptr;
}

// receiver:Receive(bytes[, count]): the first count bytes (all by default).
void ReceiveBytes(Receiver<>& self, const ByteString& bytes, std::optional<std::int32_t> count) {
    std::int32_t length = count.value_or(static_cast<std::int32_t>(bytes.size()));
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size())
        throw ArgumentOutOfRangeException("count");
    self.Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), length);
}

// receiver.OnReceived: Receiver<T0>::OnReceived / SetOnReceived.
using BodyReceiver = Receiver<std::string>;

}  // namespace

void OpenNetworkScriptExports(Vorn::Script::Binding::LuaState& state) {
    state
        .Module("Vorn.Framework.Network")
        // Sender: Init(session) (the session it wakes); GetBuffer() -> the send
        // ring buffer (Count(), Capacity()).
        .Class<Core::IByteBufferReader>("ByteBufferReader")
        .Method("Count", [](Core::IByteBufferReader& self) { return self.Count(); })
        .Method("Capacity", [](Core::IByteBufferReader& self) { return self.Capacity(); })
        .End()
        .Class<Sender<>>("Sender")
        .Method("Init", [](Sender<>& self, Session* session) { self.Init(session); })
        .Method("GetBuffer",
                [](const std::shared_ptr<Sender<>>& self) {
                    return std::shared_ptr<Core::IByteBufferReader>(self, &self->GetBuffer());
                })
        .End()
        // Sender_int_IntPtr (the frame sender of LuaByteSender): Send(bodyLength, body)
        // queues one frame of the first bodyLength bytes of body.
        .Class<Sender<int32_t, const void*>>("Sender_int_IntPtr")
        .Base<Sender<>>()
        .Method("Send",
                [](Sender<int32_t, const void*>& self, std::int32_t bodyLength,
                   const ByteString& body) {
                    if (bodyLength < 0 || static_cast<std::size_t>(bodyLength) > body.size()) {
                        throw ArgumentOutOfRangeException("bodyLength");
                    }
                    self.Send(bodyLength, body.data());
                })
        .End()
        // Receiver: Receive(bytes[, count]) decodes socket bytes as the receive loop
        // does; Update() hands the queued messages to the listeners.
        .Class<Receiver<>>("Receiver")
        .Method("Receive", &ReceiveBytes)
        .Method("Update", &Receiver<>::Update)
        .End()
        // Receiver_bytes (the body receiver of LuaByteReceiver): Update();
        // OnReceived (rw): function(body).
        .Class<BodyReceiver>("Receiver_bytes")
        .Base<Receiver<>>()
        .Method("Update", &BodyReceiver::Update)
        .Property("OnReceived", &BodyReceiver::OnReceived, &BodyReceiver::SetOnReceived)
        .End()
        // session: Connect(address, port, function(ok)); Disconnect(); Update();
        // IsConnected -> bool; GetReceiver(), GetSender(); OnConnected (rw):
        // function(ok); OnDisconnected (rw): function(message); AddOnConnected(fn),
        // RemoveOnConnected(fn), AddOnDisconnected(function(message)), RemoveOnDisconnected(fn)
        .Class<Session>("Session")
        .Method("Connect",
                [](Session& self, const std::string& address, std::int32_t port,
                   const ISession::ConnectedHandler& onConnected) {
                    self.Connect(address, port, onConnected);
                })
        .Method("Disconnect", &Session::Disconnect)
        .Method("Update", &Session::Update)
        .Property("IsConnected", [](const Session& self) { return self.IsConnected(); })
        .Method("GetReceiver", [](Session& self) { return PartOf(self, self.GetReceiver()); })
        .Method("GetSender", [](Session& self) { return PartOf(self, self.GetSender()); })
        .Property("OnConnected", &ReadOnConnected, &WriteOnConnected)
        .Property("OnDisconnected", &ReadOnDisconnected, &WriteOnDisconnected)
        .Method("AddOnConnected",
                [](Session& self, const ISession::ConnectedHandler& h) { self.AddOnConnected(h); })
        .Method(
            "RemoveOnConnected",
            [](Session& self, const ISession::ConnectedHandler& h) { self.RemoveOnConnected(h); })
        .Method("AddOnDisconnected",
                [](Session& self, const Delegate<void(const std::string&)>& h) {
                    self.AddOnDisconnected(DisconnectedWithMessage(h));
                })
        .Method("RemoveOnDisconnected",
                [](Session& self, const Delegate<void(const std::string&)>& h) {
                    self.RemoveOnDisconnected(DisconnectedWithMessage(h));
                })
        .End()
        .Class<TCPSession>("TCPSession")
        .Base<Session>()
        .End();
    state
        .Module("Vorn.Framework.Network.Lua")
        // LuaByteSender(): Send(bodyLength, body) (of Sender_int_IntPtr); a new one
        // sends once Init has given it a session.
        .Class<LuaByteSender>("LuaByteSender")
        .Base<Sender<int32_t, const void*>>()
        .Factory([] { return std::make_shared<LuaByteSender>(); })
        .End()
        // LuaByteReceiver(): Listen(function(body)): body is a byte string, called once
        // per frame received.
        .Class<LuaByteReceiver>("LuaByteReceiver")
        .Base<BodyReceiver>()
        .Factory([] { return std::make_shared<LuaByteReceiver>(); })
        .Method("Listen", [](LuaByteReceiver& self,
                             const LuaByteReceiver::Listener& listener) { self.Listen(listener); })
        // The queue's bounds (messages, bytes of bodies) and the bodies one frame hands out
        .Property(
            "MaxQueuedMessages",
            [](const LuaByteReceiver& self) { return self.MaxQueuedMessages(); },
            [](LuaByteReceiver& self, std::int32_t value) { self.SetMaxQueuedMessages(value); })
        .Property(
            "MaxQueuedBytes",
            [](const LuaByteReceiver& self) { return static_cast<double>(self.MaxQueuedBytes()); },
            [](LuaByteReceiver& self, double value) {
                self.SetMaxQueuedBytes(static_cast<std::int64_t>(value));
            })
        .Property(
            "MaxMessagesPerUpdate",
            [](const LuaByteReceiver& self) { return self.MaxMessagesPerUpdate(); },
            [](LuaByteReceiver& self, std::int32_t value) { self.SetMaxMessagesPerUpdate(value); })
        .End()
        // LuaByteSession.New(); session:ListenConnected(function(ok));
        // session:ListenDisconnected(function(message)); LuaByteReceiver, LuaByteSender (read)
        .Class<LuaByteSession>("LuaByteSession")
        .Base<TCPSession>()
        .Factory([] { return LuaByteSession::Create(); })
        .Method("ListenConnected",
                [](LuaByteSession& self, const ISession::ConnectedHandler& h) {
                    self.ListenConnected(h);
                })
        .Method("ListenDisconnected",
                [](LuaByteSession& self, const Delegate<void(const std::string&)>& h) {
                    self.ListenDisconnected(DisconnectedWithMessage(h));
                })
        .Property("LuaByteReceiver",
                  [](const LuaByteSession& self) { return self.LuaByteReceiver(); })
        .Property("LuaByteSender", [](const LuaByteSession& self) { return self.LuaByteSender(); })
        .End();
}

}  // namespace Vorn::Framework::Network
