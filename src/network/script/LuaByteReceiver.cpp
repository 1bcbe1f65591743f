#include "network/script/LuaByteReceiver.h"

#include "network/NetworkExceptions.h"

namespace Vorn::Framework::Network::Lua {

void LuaByteReceiver::ResetForConnection() {
    Receiver<>::ResetForConnection();
    _state = ReceiveReadState::End;
    _msgBodyLength = 0;
}

namespace {

void CheckBodyLength(int32_t length, int32_t max) {
    if (length < 0 || length > max) {
        throw SessionException("Invalid frame body length " + std::to_string(length) +
                               " (the most accepted is " + std::to_string(max) + ")");
    }
}

}  // namespace

void LuaByteReceiver::OnReceive() {
    // Only this thread reads, so what is buffered can only grow meanwhile: one
    // count serves the whole pass. The decoder's state lives in locals during the
    // pass and is stored back at its end; the bodies of one pass are queued
    // together, also when a bad length ends it. A full queue ends the pass with
    // the next body left in the ring buffer.
    struct Pass {
        explicit Pass(LuaByteReceiver& receiver)
            : receiver(receiver), state(receiver._state), bodyLength(receiver._msgBodyLength) {}
        ~Pass() {
            receiver._state = state;
            receiver._msgBodyLength = bodyLength;
            receiver.Enqueue(receiver._decoded, receiver._decodedBytes);
        }
        LuaByteReceiver& receiver;
        ReceiveReadState state;
        int32_t bodyLength;
    } pass(*this);
    Core::IByteBufferReader& buffer = _receiveBuffer;
    const int32_t max = _maxBodyLength.load();
    int32_t available = buffer.Count();
    int64_t pendingBytes = 0;
    for (;;) {
        switch (pass.state) {
            case ReceiveReadState::Begin:
            case ReceiveReadState::End:
                pass.state = ReceiveReadState::BodyLength;
                break;
            case ReceiveReadState::BodyLength: {
                if (available < MSG_BODYLENGTH_LENGTH)
                    return;
                int32_t length = buffer.ReadInt();
                available -= MSG_BODYLENGTH_LENGTH;
                CheckBodyLength(length, max);
                pass.bodyLength = length;
                pass.state = ReceiveReadState::Body;
                break;
            }
            case ReceiveReadState::Body: {
                int32_t bodyLength = pass.bodyLength;
                if (available < bodyLength ||
                    !HasRoom(static_cast<int32_t>(_decoded.size()), pendingBytes))
                    return;
                // When the next frame's length is buffered too, one read takes the
                // body and that length: a frame then costs one locked read.
                bool withNextLength = available - bodyLength >= MSG_BODYLENGTH_LENGTH;
                int32_t count = bodyLength + (withNextLength ? MSG_BODYLENGTH_LENGTH : 0);
                std::string body(static_cast<std::size_t>(count), '\0');
                buffer.ReadBytes(body.data(), 0, count);
                available -= count;
                pendingBytes += bodyLength;
                _decodedBytes.push_back(bodyLength);
                if (!withNextLength) {
                    _decoded.push_back(std::move(body));
                    pass.state = ReceiveReadState::End;
                    break;
                }
                const auto* next = reinterpret_cast<const uint8_t*>(body.data()) + bodyLength;
                auto length =
                    static_cast<int32_t>((uint32_t{next[0]} << 24) | (uint32_t{next[1]} << 16) |
                                         (uint32_t{next[2]} << 8) | uint32_t{next[3]});
                body.resize(static_cast<std::size_t>(bodyLength));
                _decoded.push_back(std::move(body));
                CheckBodyLength(length, max);
                pass.bodyLength = length;
                break;
            }
        }
    }
}

}  // namespace Vorn::Framework::Network::Lua
