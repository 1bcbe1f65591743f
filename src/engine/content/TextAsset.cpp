/*
 * Stores the content as raw bytes and makes a new string from them on each call to text().
 */
#include "engine/content/TextAsset.h"

namespace Engine {

TextAsset::TextAsset(std::string text) : _bytes(text.begin(), text.end()) {}

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {
    SetName(std::move(name));
}

std::string TextAsset::text() const {
    std::size_t skip = 0;
    // Only text() skips the mark EF BB BF; bytes() and dataSize() still include it.
    if (_bytes.size() >= 3 && _bytes[0] == 0xEF && _bytes[1] == 0xBB && _bytes[2] == 0xBF)
        skip = 3;
    return std::string(_bytes.begin() + static_cast<std::ptrdiff_t>(skip), _bytes.end());
}

}  // namespace Engine
