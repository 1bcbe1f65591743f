#pragma once

#include <array>
#include <cstdint>

namespace Engine {

// Decodes one 4x4 block of a block-compressed texture (DXT1/BC1, DXT5/BC3) to
// RGBA8, for the CPU rasteriser and tools that must see what a GPU would draw.
// Any thread.
class BlockDecoder {
public:
    static constexpr int DXT1_BLOCK_BYTES = 8;
    static constexpr int DXT5_BLOCK_BYTES = 16;

    // 16 pixels of 4 bytes (R, G, B, A), row by row in the order the block
    // stores them: with texture rows kept bottom first, the first row is the
    // block's bottom one.
    using Pixels = std::array<std::uint8_t, 64>;

    // Colour endpoints are RGB565 widened by bit replication; the colours
    // between them are rounded to nearest. With endpoint 0 above endpoint 1 the
    // block has four colours; otherwise three and a transparent black.
    static Pixels DecodeDxt1(const std::uint8_t* block);
    // An alpha block (two endpoints and 3-bit indices: 8 alphas when endpoint 0
    // is above endpoint 1, else 6 and the values 0 and 255) then a colour block,
    // which always has four colours.
    static Pixels DecodeDxt5(const std::uint8_t* block);
};

}  // namespace Engine
