/*
 * Signals the owning session that a frame is queued; writing frames is left to derived senders.
 */
#include "network/Sender.h"

#include "network/NetworkExceptions.h"
#include "network/Session.h"

namespace Vorn::Framework::Network {

Sender<>::Sender() = default;
Sender<>::~Sender() = default;

void Sender<>::DoSend() {
    if (_session == nullptr || !_session->IsConnected())
        throw SessionDisconnectException();
    try {
        _session->Send();
    } catch (...) {
        // OnDisconnected handlers run inside this call, before the caller sees the exception.
        _session->Disconnect();
        throw;
    }
}

}  // namespace Vorn::Framework::Network
