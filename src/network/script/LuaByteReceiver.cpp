#include "network/script/LuaByteReceiver.h"

#include "network/NetworkExceptions.h"

namespace Vorn::Framework::Network::Lua {

void LuaByteReceiver::ResetForConnection() {
    Receiver<>::ResetForConnection();
    _state = ReceiveReadState::End;
    _msgBodyLength = 0;
}

void LuaByteReceiver::OnReceive() {
    // Only this thread reads, so what is buffered can only grow meanwhile: one
    // count serves the whole pass.
    int32_t available = _receiveBuffer.Count();
    for (;;) {
        switch (_state) {
            case ReceiveReadState::Begin:
            case ReceiveReadState::End:
                _state = ReceiveReadState::BodyLength;
                break;
            case ReceiveReadState::BodyLength: {
                if (available < MSG_BODYLENGTH_LENGTH) return;
                int32_t length = _receiveBuffer.ReadInt();
                available -= MSG_BODYLENGTH_LENGTH;
                int32_t max = _maxBodyLength.load();
                if (length < 0 || length > max) {
                    throw SessionException("Invalid frame body length " + std::to_string(length) +
                                           " (the most accepted is " + std::to_string(max) + ")");
                }
                _msgBodyLength = length;
                _state = ReceiveReadState::Body;
                break;
            }
            case ReceiveReadState::Body: {
                if (available < _msgBodyLength) return;
                std::string body(static_cast<std::size_t>(_msgBodyLength), '\0');
                _receiveBuffer.ReadBytes(body.data(), 0, _msgBodyLength);
                available -= _msgBodyLength;
                Enqueue(std::move(body));
                _state = ReceiveReadState::End;
                break;
            }
        }
    }
}

}  // namespace Vorn::Framework::Network::Lua
