/*
 * Turns the received byte stream into typed records with a state machine that takes one frame
 * field per step. The state and the fields read so far are members, so a frame may arrive in
 * pieces over several OnReceive calls. Each complete body is decoded through ThriftMapping and
 * collected in _decoded, and the records of a pass are handed to the base queue when the pass
 * ends. ResetForConnection puts the machine back at a frame boundary.
 */
#include "network/thrift/ThriftReceiver.h"

#include <string>
#include <vector>

#include <thrift/Thrift.h>

#include "engine/Debug.h"
#include "network/NetworkExceptions.h"
#include "network/script/LuaByteReceiver.h"
#include "network/thrift/ThriftMapping.h"

namespace Vorn::Framework::Network::Thrift {

ThriftReceiver::ThriftReceiver() : _maxBodyLength(Lua::LuaByteReceiver::DEFAULT_MAX_BODY_LENGTH) {}

// Without the reset, a frame cut off by a disconnect would make the first bytes of the next
// connection count as its remainder. Skip counts and reported identifiers are kept across
// connections.
void ThriftReceiver::ResetForConnection() {
    Receiver<>::ResetForConnection();
    _state = ReceiveReadState::End;
    _msgId = _prefix = _headerLength = _bodyLength = 0;
}

// Loops until a field is incomplete, the queue is full or a frame is invalid; a break leaves only
// the switch. A frame with no header and a 5-byte body takes 4 + 4 + 2 + 0 + 4 + 5 = 19 bytes.
// With 12 of them buffered, the first three fields use 10, the empty header passes, and the 2 left
// are too few for the body length. The next call resumes in BodyLength.
void ThriftReceiver::OnReceive() {
    // The records of one pass are queued together under one lock, also when a
    // bad frame ends the pass: what came before it is the server's and stays.
    // A full queue ends the pass with the next body left in the ring buffer.
    struct Pass {
        explicit Pass(ThriftReceiver& receiver) : receiver(receiver) {}
        ~Pass() { receiver.Enqueue(receiver._decoded, receiver._decodedBytes); }
        ThriftReceiver& receiver;
    } pass(*this);
    Core::IByteBufferReader& buffer = _receiveBuffer;
    // Only this thread reads, so what is buffered can only grow meanwhile.
    int32_t available = buffer.Count();
    // Body bytes of records decoded in this pass. They are not queued yet, so HasRoom has to be
    // told about them.
    int64_t pendingBytes = 0;
    for (;;) {
        switch (_state) {
            case ReceiveReadState::Begin:
            case ReceiveReadState::End:
                _state = ReceiveReadState::Id;
                break;
            case ReceiveReadState::Id:
                if (available < MESSAGE_ID_SIZE)
                    return;
                _msgId = buffer.ReadInt();
                available -= MESSAGE_ID_SIZE;
                _state = ReceiveReadState::Prefix;
                break;
            case ReceiveReadState::Prefix:
                if (available < MESSAGE_PREFIX_SIZE)
                    return;
                _prefix = buffer.ReadInt();
                available -= MESSAGE_PREFIX_SIZE;
                _state = ReceiveReadState::HeaderLength;
                break;
            case ReceiveReadState::HeaderLength:
                if (available < HEADER_LENGTH_SIZE)
                    return;
                _headerLength = buffer.ReadShort();
                available -= HEADER_LENGTH_SIZE;
                // Checked before the Header state, where a negative length would pass the
                // availability test and move the read position backwards.
                if (_headerLength < 0)
                    throw SessionException("Invalid frame header length " +
                                           std::to_string(_headerLength) + " (message " +
                                           std::to_string(_msgId) + ")");
                _state = ReceiveReadState::Header;
                break;
            case ReceiveReadState::Header:
                if (available < _headerLength)
                    return;
                buffer.SeekRead(_headerLength);
                available -= _headerLength;
                _state = ReceiveReadState::BodyLength;
                break;
            case ReceiveReadState::BodyLength: {
                if (available < BODY_LENGTH_SIZE)
                    return;
                _bodyLength = buffer.ReadInt();
                available -= BODY_LENGTH_SIZE;
                // Loaded once, so that the test and the error text use the same limit even if
                // SetMaxBodyLength runs meanwhile.
                int32_t max = _maxBodyLength.load();
                if (_bodyLength < 0 || _bodyLength > max)
                    throw SessionException("Invalid frame body length " +
                                           std::to_string(_bodyLength) + " (the most accepted is " +
                                           std::to_string(max) + ", message " +
                                           std::to_string(_msgId) + ")");
                _state = ReceiveReadState::Body;
                break;
            }
            case ReceiveReadState::Body: {
                // Nothing is consumed until the whole body is buffered and the queue has room, so
                // returning here leaves the state at Body and the next pass tries again.
                if (available < _bodyLength ||
                    !HasRoom(static_cast<int32_t>(_decoded.size()), pendingBytes))
                    return;
                std::vector<uint8_t> body(static_cast<std::size_t>(_bodyLength));
                buffer.ReadBytes(body.data(), 0, _bodyLength);
                available -= _bodyLength;
                // Set before decoding, because the body has already left the ring buffer: whatever
                // Decode does, the machine stands at a frame boundary.
                _state = ReceiveReadState::End;
                std::shared_ptr<apache::thrift::TBase> msg;
                try {
                    msg = ThriftMapping::Decode(_msgId, body.data(), body.size());
                } catch (const apache::thrift::TException& e) {
                    throw SessionException("Message " + std::to_string(_msgId) +
                                           " could not be read: " + e.what());
                }
                if (msg) {
                    _decoded.push_back(std::move(msg));
                    _decodedBytes.push_back(_bodyLength);
                    pendingBytes += _bodyLength;
                } else {
                    _skippedFrames.fetch_add(1);
                    // insert reports true only for a new identifier, so a repeated one raises the
                    // count without another warning.
                    if (_reportedUnmappedIds.insert(_msgId).second)
                        Engine::Debug::LogWarning(
                            "[Network] ThriftReceiver skips frames of message " +
                            std::to_string(_msgId) + ": no record type carries it");
                }
                break;
            }
        }
    }
}

}  // namespace Vorn::Framework::Network::Thrift
