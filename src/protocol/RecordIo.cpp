/*
 * Raises the errors for required fields and appends scalars, strings and whole records as readable
 * text to a string the caller owns.
 */
#include "protocol/RecordIo.h"

#include <charconv>

#include <thrift/protocol/TProtocolException.h>

namespace GameNetwork::Message::Detail {

using apache::thrift::protocol::TProtocolException;

void ThrowMissingField(const char* record, const char* field) {
    throw TProtocolException(
        TProtocolException::INVALID_DATA,
        std::string("Required field '") + field + "' of " + record + " was not read");
}

void ThrowAbsentField(const char* record, const char* field) {
    throw TProtocolException(
        TProtocolException::INVALID_DATA,
        std::string("Required field '") + field + "' of " + record + " is absent");
}

void AppendText(std::string& text, bool value) {
    text += value ? "True" : "False";
}
void AppendText(std::string& text, int8_t value) {
    // int8_t is a character type, so appending it directly would add a character: 65 must give
    // "65", not "A".
    text += std::to_string(static_cast<int>(value));
}
void AppendText(std::string& text, int16_t value) {
    text += std::to_string(value);
}
void AppendText(std::string& text, int32_t value) {
    text += std::to_string(value);
}
void AppendText(std::string& text, int64_t value) {
    text += std::to_string(value);
}

void AppendText(std::string& text, double value) {
    char buffer[32];
    // Gives the shortest text that reads back as the same double: 0.1 becomes "0.1" and 1.0
    // becomes "1". That takes at most 24 characters, so the buffer cannot run out.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

void AppendText(std::string& text, const std::string& value) {
    text += value;
}
void AppendText(std::string& text, const MessageRecord& record) {
    text += record.ToString();
}

}  // namespace GameNetwork::Message::Detail
