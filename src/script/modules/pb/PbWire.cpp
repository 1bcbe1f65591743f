/*
 * Encodes and decodes protobuf's basic wire values byte by byte, so the result does not depend on
 * the host's byte order. Writers append to a string; readers move the offset only on success, so a
 * caller can retry or report from the same place.
 */
#include "script/modules/pb/PbWire.h"

namespace Vorn::Framework::Lua::Pb::Wire {

void AppendVarint(std::string& out, std::uint64_t value) {
    // Low seven bits go first, with the high bit set while more follow: 300 becomes 0xAC, 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void AppendFixed32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void AppendFixed64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool ReadVarint(std::string_view data, std::size_t& pos, std::uint64_t& value) {
    value = 0;
    for (int shift = 0, n = 0; n < 10; ++n, shift += 7) {
        if (pos + n >= data.size())
            return false;
        auto byte = static_cast<unsigned char>(data[pos + n]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            pos += n + 1;
            return true;
        }
    }
    // Ten bytes all had the continuation bit set, more than a 64-bit value needs.
    return false;
}

bool ReadFixed32(std::string_view data, std::size_t& pos, std::uint32_t& value) {
    // The size is tested first because the unsigned subtraction would wrap on shorter data.
    if (data.size() < 4 || pos > data.size() - 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

bool ReadFixed64(std::string_view data, std::size_t& pos, std::uint64_t& value) {
    if (data.size() < 8 || pos > data.size() - 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
    pos += 8;
    return true;
}

bool ReadLength(std::string_view data, std::size_t& pos, std::string_view& value) {
    std::size_t at = pos;
    std::uint64_t length = 0;
    // A successful ReadVarint leaves at within the data, so the subtraction cannot wrap, and a
    // huge length is refused without overflowing a sum.
    if (!ReadVarint(data, at, length) || length > data.size() - at)
        return false;
    value = data.substr(at, static_cast<std::size_t>(length));
    pos = at + static_cast<std::size_t>(length);
    return true;
}

}  // namespace Vorn::Framework::Lua::Pb::Wire
