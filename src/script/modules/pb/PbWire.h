#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Protobuf's wire primitives: base-128 varints (at most 10 bytes), little-endian
// fixed 32- and 64-bit words, and zig-zag signed integers. Readers take an
// offset into `data`, advance it past what they read, and return false when
// the data ends first.
namespace Vorn::Framework::Lua::Pb::Wire {

enum Type : std::uint32_t {
    VARINT = 0,
    FIXED64 = 1,
    LENGTH = 2,
    START_GROUP = 3,
    END_GROUP = 4,
    FIXED32 = 5,
};

void AppendVarint(std::string& out, std::uint64_t value);
void AppendFixed32(std::string& out, std::uint32_t value);
void AppendFixed64(std::string& out, std::uint64_t value);

bool ReadVarint(std::string_view data, std::size_t& pos, std::uint64_t& value);
bool ReadFixed32(std::string_view data, std::size_t& pos, std::uint32_t& value);
bool ReadFixed64(std::string_view data, std::size_t& pos, std::uint64_t& value);
// A varint length followed by that many bytes.
bool ReadLength(std::string_view data, std::size_t& pos, std::string_view& value);

inline std::uint32_t ZigZag32(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}
inline std::int32_t UnZigZag32(std::uint32_t value) {
    return static_cast<std::int32_t>((value >> 1) ^ (~(value & 1) + 1));
}
inline std::uint64_t ZigZag64(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
inline std::int64_t UnZigZag64(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

}  // namespace Vorn::Framework::Lua::Pb::Wire
