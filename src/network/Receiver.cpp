#include "network/Receiver.h"

namespace Vorn::Framework::Network {

Receiver<>::Receiver() = default;
Receiver<>::~Receiver() = default;

void Receiver<>::Receive(const uint8_t* buffer, int32_t count) {
    _buffer.WriteBytes(buffer, 0, count);
    OnReceive();
}

void Receiver<>::ResetForConnection() {
    _buffer.Reset();
}

}  // namespace Vorn::Framework::Network
