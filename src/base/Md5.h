#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Vorn {

// MD5 digests as 32 lower-case hexadecimal characters.
class Md5 {
public:
    static std::string OfBytes(std::span<const std::uint8_t> bytes);
    static std::string OfText(std::string_view text);
    // Raises FileNotFoundException when the file cannot be opened, IOException on a read error.
    static std::string OfFile(const std::string& path);
};

}  // namespace Vorn
