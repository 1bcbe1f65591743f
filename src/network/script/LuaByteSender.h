#pragma once

#include <cstdint>
#include <vector>

#include "network/Sender.h"

namespace Vorn::Framework::Network::Lua {

// Frames the scripts' bodies: a 4-byte big-endian body length, then the body.
// The body comes as the native address of its bytes, as the script binding
// hands a byte string over. Main thread only.
class LuaByteSender : public Sender<int32_t, const void*> {
public:
    LuaByteSender() = default;

    // Appends one frame and wakes the send loop. Not connected:
    // SessionDisconnectException, and the frame waits for the next connection.
    void Send(int32_t bodyLength, const void* bodySource) override;

    int32_t BodyByteBufferLength() const { return static_cast<int32_t>(_bodyByteBuffer.size()); }

private:
    std::vector<uint8_t> _bodyByteBuffer = std::vector<uint8_t>(1024);  // grows, never shrinks
};

}  // namespace Vorn::Framework::Network::Lua
