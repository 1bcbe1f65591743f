#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "network/Receiver.h"

namespace Vorn::Framework::Network::Lua {

// Cuts script frames (a 4-byte big-endian body length, then the body) out of the
// received bytes and queues each body as a byte string for the script listeners.
// The length comes from the server and is checked before anything is allocated
// for the body: a negative one or one above MaxBodyLength ends the connection.
// Decoding runs on the receive loop; Listen and Update on the main thread.
class LuaByteReceiver : public Receiver<std::string> {
public:
    static constexpr int32_t MSG_BODYLENGTH_LENGTH = 4;
    static constexpr int32_t MSG_ID_LENGTH = 4;
    static constexpr int32_t DEFAULT_MAX_BODY_LENGTH = 16 * 1024 * 1024;

    enum class ReceiveReadState : int32_t { Begin = 0, BodyLength = 1, Body = 2, End = 3 };

    LuaByteReceiver() = default;

    // Adds a listener of the bodies.
    void Listen(const Listener& onReceived) { AddOnReceived(onReceived); }

    int32_t MaxBodyLength() const { return _maxBodyLength.load(); }
    void SetMaxBodyLength(int32_t value) { _maxBodyLength.store(value); }

    void ResetForConnection() override;

protected:
    void OnReceive() override;

private:
    ReceiveReadState _state = ReceiveReadState::End;
    int32_t _msgBodyLength = 0;
    std::atomic<int32_t> _maxBodyLength{DEFAULT_MAX_BODY_LENGTH};
    std::deque<std::string> _decoded;   // bodies of the current pass, receive loop only
    std::deque<int64_t> _decodedBytes;  // their lengths
};

}  // namespace Vorn::Framework::Network::Lua
