#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/GameRecords.h"
#include "protocol/MessageRecord.h"

// The game server's script frames: a 4-byte big-endian body length, then the
// body, which is the 4-byte big-endian message identifier followed by the
// record in the Thrift binary protocol. Used by the development server and by
// clients written against it (its tests).
namespace Vorn::Tools {

struct MessageFrame {
    static constexpr size_t BODY_LENGTH_SIZE = 4;
    static constexpr size_t MESSAGE_ID_SIZE = 4;

    // The whole frame of `record`, with the identifier its type carries;
    // ArgumentException for a record that has none.
    // `records` knows the identifiers (with a game's own protocol, its messages too).
    static std::string Encode(const GameNetwork::Message::MessageRecord& record,
                              const GameNetwork::Message::GameRecords& records = {});
    static std::string EncodeBody(const GameNetwork::Message::MessageRecord& record,
                                  const GameNetwork::Message::GameRecords& records = {});

    // A decoded body: the identifier and the record of the type it names.
    struct Message {
        int32_t MessageId = 0;
        std::unique_ptr<GameNetwork::Message::MessageRecord> Record;
    };
    // Reads a body as one whole record of the type its identifier names.
    // FormatException, saying what is wrong, for a body shorter than the
    // identifier, an identifier that names no record, a record that does not
    // decode, or bytes left after it.
    static Message DecodeBody(std::string_view body,
                              const GameNetwork::Message::GameRecords& records = {});
};

// Cuts bodies out of a byte stream. One thread at a time.
class FrameReader {
public:
    explicit FrameReader(size_t maxBodyLength) : _maxBodyLength(maxBodyLength) {}

    void Append(const char* data, size_t size) { _buffer.append(data, size); }
    // The next complete body, or nothing until more bytes arrive. A length
    // field that is negative or over the limit raises FormatException; the
    // stream is unusable after it.
    std::optional<std::string> Next();
    // Bytes received and not yet taken as bodies.
    size_t Buffered() const { return _buffer.size() - _start; }

private:
    static constexpr size_t KEPT_CAPACITY = 64 * 1024;

    size_t _maxBodyLength;
    std::string _buffer;
    size_t _start = 0;
};

}  // namespace Vorn::Tools
