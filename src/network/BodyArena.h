#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Vorn::Framework::Network {

// Frame bodies stored back to back in one growing block of bytes, with where
// each ends. Clearing keeps the block, so an arena that is filled, handed over
// whole (Swap) and emptied again allocates nothing once it has grown to the
// traffic's size. A moved arena keeps its block where it was, so views of its
// bodies stay valid in the arena moved to. Not synchronised: the owner guards it.
class BodyArena {
public:
    // Appends a body of `count` bytes copied from `data`.
    void Append(const uint8_t* data, std::size_t count) {
        _bytes.insert(_bytes.end(), data, data + count);
        _ends.push_back(_bytes.size());
    }
    // Appends a body of `count` bytes and returns where to write them (valid
    // until the arena next changes).
    uint8_t* AppendUninitialised(std::size_t count);
    // Appends every body of `other` after this arena's own.
    void AppendAll(const BodyArena& other);

    std::size_t Count() const { return _ends.size(); }
    bool Empty() const { return _ends.empty(); }
    // The bytes of every body together.
    std::size_t Bytes() const { return _bytes.size(); }
    // Body `index` (below Count), valid until the arena next changes.
    std::string_view Body(std::size_t index) const {
        std::size_t begin = index == 0 ? 0 : _ends[index - 1];
        return {reinterpret_cast<const char*>(_bytes.data()) + begin, _ends[index] - begin};
    }

    void Clear();
    void Swap(BodyArena& other) noexcept;

private:
    std::vector<uint8_t> _bytes;
    std::vector<std::size_t> _ends;  // one past each body's last byte
};

}  // namespace Vorn::Framework::Network
