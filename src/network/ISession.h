#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "base/Delegate.h"

namespace Vorn::Framework::Network {

template <class... T>
class Receiver;
template <class... T>
class Sender;

// What the game asks of a connection to its server.
class ISession {
public:
    using ConnectedHandler = Delegate<void(bool)>;
    // The error that ended the connection, or null when the game asked for it.
    using DisconnectedHandler = Delegate<void(std::exception_ptr)>;

    virtual ~ISession() = default;
    virtual void AddOnConnected(const ConnectedHandler& handler) = 0;
    virtual void RemoveOnConnected(const ConnectedHandler& handler) = 0;
    virtual void AddOnDisconnected(const DisconnectedHandler& handler) = 0;
    virtual void RemoveOnDisconnected(const DisconnectedHandler& handler) = 0;
    virtual bool IsConnected() const = 0;
    virtual void Connect(const std::string& address, int32_t port,
                         ConnectedHandler onConnected) = 0;
    virtual void Disconnect() = 0;
    virtual Receiver<>* GetReceiver() = 0;
    virtual Sender<>* GetSender() = 0;
};

}  // namespace Vorn::Framework::Network
