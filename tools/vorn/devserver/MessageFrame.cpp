/*
 * Turns records into length-prefixed frames and back. For sending, Encode puts a length in front
 * of what EncodeBody builds. For receiving, FrameReader gathers raw bytes through Append, Next
 * cuts out one body at a time, and DecodeBody makes a record of it. The reader looks at lengths
 * alone and leaves identifiers and contents to DecodeBody. One Append may complete several frames,
 * so Next has to be called until it returns nothing.
 */
#include "devserver/MessageFrame.h"

#include <thrift/protocol/TProtocolException.h>

#include "base/Exceptions.h"
#include "protocol/BinaryReader.h"
#include "protocol/RecordCodec.h"

namespace Vorn::Tools {

namespace {

using GameNetwork::Message::GameRecords;
using GameNetwork::Message::MessageRecord;

// Shifting makes the result independent of the host's byte order: 258 is appended as the bytes 00
// 00 01 02.
void PutBigEndian(std::string& out, uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// Reads four bytes without checking the size, so callers make sure of them first. Each byte passes
// through uint8_t because a signed char of 0x80 or more would sign-extend over the bits already
// gathered.
int32_t TakeBigEndian(std::string_view bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return static_cast<int32_t>(value);
}

}  // namespace

std::string MessageFrame::EncodeBody(const MessageRecord& record, const GameRecords& records) {
    int32_t messageId = records.MessageIdOf(record);
    if (messageId == 0)
        throw ArgumentException(std::string(record.RecordName()) + " has no message identifier",
                                "record");
    std::string body;
    PutBigEndian(body, static_cast<uint32_t>(messageId));
    body += GameNetwork::Message::RecordCodec::Encode(record);
    return body;
}

std::string MessageFrame::Encode(const MessageRecord& record, const GameRecords& records) {
    std::string body = EncodeBody(record, records);
    std::string frame;
    frame.reserve(BODY_LENGTH_SIZE + body.size());
    PutBigEndian(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

MessageFrame::Message MessageFrame::DecodeBody(std::string_view body, const GameRecords& records) {
    if (body.size() < MESSAGE_ID_SIZE)
        throw FormatException("a body of " + std::to_string(body.size()) +
                              " bytes has no message identifier");
    Message message;
    message.MessageId = TakeBigEndian(body);
    message.Record = records.CreateById(message.MessageId);
    if (!message.Record)
        throw FormatException("message identifier " + std::to_string(message.MessageId) +
                              " names no record");
    const std::string name = message.Record->RecordName();
    std::string_view bytes = body.substr(MESSAGE_ID_SIZE);
    GameNetwork::Message::BinaryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size());
    try {
        // A protocol error from Thrift becomes a FormatException carrying the record's name; other
        // exceptions from Read pass through unchanged.
        message.Record->Read(reader);
    } catch (const apache::thrift::protocol::TProtocolException& e) {
        throw FormatException(name + " does not decode: " + e.what());
    }
    if (reader.Remaining() != 0)
        throw FormatException(name + " is followed by " + std::to_string(reader.Remaining()) +
                              " more bytes");
    return message;
}

std::optional<std::string> FrameReader::Next() {
    if (Buffered() < MessageFrame::BODY_LENGTH_SIZE)
        return std::nullopt;
    // The length is only peeked at: _start moves once the whole body is here, so a later call
    // reads the same four bytes again.
    int32_t length = TakeBigEndian(std::string_view(_buffer).substr(_start));
    if (length < 0)
        throw FormatException("body length " + std::to_string(length) + " is negative");
    if (static_cast<size_t>(length) > _maxBodyLength)
        throw FormatException("body length " + std::to_string(length) + " is over the limit of " +
                              std::to_string(_maxBodyLength) + " bytes");
    // The subtraction cannot wrap, as the first check left at least BODY_LENGTH_SIZE bytes
    // buffered.
    if (Buffered() - MessageFrame::BODY_LENGTH_SIZE < static_cast<size_t>(length))
        return std::nullopt;
    std::string body = _buffer.substr(_start + MessageFrame::BODY_LENGTH_SIZE, length);
    _start += MessageFrame::BODY_LENGTH_SIZE + length;
    // Compact once the consumed front outweighs what is left, so the buffer
    // stays bounded by one frame plus one read.
    if (_start > _buffer.size() / 2) {
        // With 100 bytes held, a front of 60 is erased and one of 50 stays. A fully consumed
        // buffer always gets here and becomes empty, but erase keeps its capacity, hence the swap
        // below.
        _buffer.erase(0, _start);
        _start = 0;
    }
    // A long frame's room goes back once it is taken, so a client that sent one
    // big frame does not hold that much for as long as it stays.
    if (_buffer.empty() && _buffer.capacity() > KEPT_CAPACITY)
        std::string().swap(_buffer);
    return body;
}

}  // namespace Vorn::Tools
