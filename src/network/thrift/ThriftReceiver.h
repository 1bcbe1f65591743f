#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>

#include <thrift/TBase.h>

#include "network/Receiver.h"

// Cuts native-record frames (identifier, prefix, header length, header, body
// length, body) out of the received bytes, reads each body as the record type
// its identifier names (ThriftMapping) and queues the record for the listeners.
// The server is not trusted: a negative header length, a negative body length or
// one above MaxBodyLength, and a body that does not read as its record end the
// connection with a SessionException, which the session reports on the main
// thread. Frames whose identifier names no record are skipped and counted; the
// first of each identifier is logged with it (a mapping that was never
// installed shows at once).
// Decoding runs on the receive loop; Listen and Update on the main thread.
namespace Vorn::Framework::Network::Thrift {

class ThriftReceiver : public Receiver<std::shared_ptr<apache::thrift::TBase>> {
public:
    static constexpr int32_t MESSAGE_ID_SIZE = 4;
    static constexpr int32_t MESSAGE_PREFIX_SIZE = 4;
    static constexpr int32_t HEADER_LENGTH_SIZE = 2;
    static constexpr int32_t BODY_LENGTH_SIZE = 4;

    enum class ReceiveReadState : int32_t {
        Begin = 0,
        Id = 1,
        Prefix = 2,
        HeaderLength = 3,
        Header = 4,
        BodyLength = 5,
        Body = 6,
        End = 7
    };

    ThriftReceiver();

    // Adds a listener of the records.
    void Listen(const Listener& onReceived) { AddOnReceived(onReceived); }

    // The same limit as the script path's frames.
    int32_t MaxBodyLength() const { return _maxBodyLength.load(); }
    void SetMaxBodyLength(int32_t value) { _maxBodyLength.store(value); }
    // Frames skipped because no record type carries their identifier.
    int64_t SkippedFrames() const { return _skippedFrames.load(); }

    void ResetForConnection() override;

protected:
    void OnReceive() override;

private:
    ReceiveReadState _state = ReceiveReadState::End;
    int32_t _msgId = 0;
    int32_t _prefix = 0;
    int32_t _headerLength = 0;
    int32_t _bodyLength = 0;
    std::atomic<int32_t> _maxBodyLength;
    std::atomic<int64_t> _skippedFrames{0};
    std::unordered_set<int32_t> _reportedUnmappedIds;             // receive loop only
    std::deque<std::shared_ptr<apache::thrift::TBase>> _decoded;  // this pass's, receive loop only
    std::deque<int64_t> _decodedBytes;                            // their bodies' lengths
};

}  // namespace Vorn::Framework::Network::Thrift
