#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

// Makes the archive at `path` declare `size` uncompressed bytes for `entry`, in
// its local header and in the central directory alike, so that the archive
// stays consistent and only the data disagrees: the shape of a crafted package.
// The archive must be one without ZIP64 fields (any archive a test writes).
inline void SetDeclaredSize(const std::string& path, const std::string& entry, std::uint32_t size) {
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    // Signature, then the offsets of the size, name length and name fields.
    struct Header {
        const char* signature;
        std::size_t sizeAt, nameLengthAt, nameAt;
    };
    int patched = 0;
    for (const Header& header :
         {Header{"PK\x03\x04", 22, 26, 30}, Header{"PK\x01\x02", 24, 28, 46}}) {
        for (std::size_t at = 0; at + header.nameAt <= bytes.size(); ++at) {
            if (std::string(&bytes[at], 4) != header.signature)
                continue;
            std::size_t length = u16(at + header.nameLengthAt);
            if (at + header.nameAt + length <= bytes.size() &&
                std::string(&bytes[at + header.nameAt], length) == entry) {
                put32(at + header.sizeAt, size);
                ++patched;
            }
        }
    }
    ASSERT_EQ(patched, 2) << "no local and central header for " << entry;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace TestSupport
