/*
 * Collects the rest of a stream in 64 KiB chunks until Read returns zero, reserving space when
 * seeking is possible.
 */
#include "filesystem/Stream.h"

namespace Vorn {

std::vector<std::uint8_t> Stream::ReadToEnd() {
    std::vector<std::uint8_t> bytes;
    if (CanSeek())
        bytes.reserve(static_cast<std::size_t>(Length() - Position()));
    std::uint8_t chunk[65536];
    while (std::size_t count = Read(chunk))
        bytes.insert(bytes.end(), chunk, chunk + count);
    return bytes;
}

}  // namespace Vorn
