/*
 * Copies a script body out of native memory into a reusable buffer, then writes its length and
 * bytes to the send buffer as one frame.
 */
#include "network/script/LuaByteSender.h"

#include <cstring>

#include "base/Exceptions.h"

namespace Vorn::Framework::Network::Lua {

void LuaByteSender::Send(int32_t bodyLength, const void* bodySource) {
    if (bodyLength < 0)
        throw ArgumentOutOfRangeException("bodyLength");
    if (bodySource == nullptr && bodyLength > 0)
        throw ArgumentNullException("bodySource");
    if (_bodyByteBuffer.size() < static_cast<std::size_t>(bodyLength)) {
        _bodyByteBuffer = std::vector<uint8_t>(static_cast<std::size_t>(bodyLength));
    }
    // The null check lets a null source through for length 0, and memcpy must not be given one.
    // The frame is then just the length 0.
    if (bodyLength > 0)
        std::memcpy(_bodyByteBuffer.data(), bodySource, static_cast<std::size_t>(bodyLength));
    _sendBuffer.WriteInt(bodyLength);
    _sendBuffer.WriteBytes(_bodyByteBuffer.data(), 0, bodyLength);
    DoSend();
}

}  // namespace Vorn::Framework::Network::Lua
