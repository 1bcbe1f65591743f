/*
 * Places already compressed images into an atlas buffer by moving whole blocks, so pixels are
 * never decoded. Row-ordered formats are copied one row of blocks at a time, with separate steps
 * through source and atlas. Twiddled formats are copied as a single range, whose start comes from
 * the Morton offset of the place. Both paths work out their sizes from the same BlockLayout and
 * throw on a bad place or a short buffer.
 */
#include "asset/texture/CompressedBlocks.h"

#include <cstring>
#include <string>

#include "base/Exceptions.h"

namespace Vorn::Framework::Texture {

namespace {

// A power of two has one bit set, so clearing the lowest bit leaves zero: 8 & 7 is 0, but 12 & 11
// is 8. The value > 0 test keeps 0 from passing.
bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// Partial blocks count as whole ones: 10x5 pixels in 4-pixel blocks of 8 bytes take 3 * 2 * 8 = 48
// bytes. Widening before multiplying keeps the product out of int range limits.
std::size_t BlockLayout::DataSize(int width, int height) const {
    return static_cast<std::size_t>(BlocksAcross(width)) *
           static_cast<std::size_t>(BlocksAcross(height)) * static_cast<std::size_t>(bytesPerBlock);
}

void CompressedBlocks::CopyBlockRows(const BlockLayout& layout,
                                     std::span<const std::uint8_t> source, int width, int height,
                                     std::span<std::uint8_t> atlas, int atlasWidth, int atlasHeight,
                                     int x, int y) {
    const int edge = layout.blockEdge;
    if (x < 0 || y < 0 || x % edge != 0 || y % edge != 0) {
        throw ArgumentException("The place (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") is not on the " + std::to_string(edge) + "-pixel block grid",
                                "rectList");
    }
    if (width <= 0 || height <= 0 || width % edge != 0 || height % edge != 0) {
        throw ArgumentException("A " + Size(width, height) + " texture is not whole " +
                                    std::to_string(edge) + "-pixel blocks",
                                "textures");
    }
    const int blocksX = width / edge;
    const int blocksY = height / edge;
    const int atlasBlocksX = layout.BlocksAcross(atlasWidth);
    const int atlasBlocksY = layout.BlocksAcross(atlasHeight);
    // Compared in blocks, so an atlas edge that ends inside a block still offers that last block.
    if (x / edge + blocksX > atlasBlocksX || y / edge + blocksY > atlasBlocksY) {
        throw ArgumentOutOfRangeException("rectList");
    }
    const auto bytes = static_cast<std::size_t>(layout.bytesPerBlock);
    const std::size_t rowBytes = static_cast<std::size_t>(blocksX) * bytes;
    const std::size_t stride = static_cast<std::size_t>(atlasBlocksX) * bytes;
    // Only a lower bound: bytes after the last block row are ignored.
    if (source.size() < rowBytes * static_cast<std::size_t>(blocksY))
        throw ArgumentOutOfRangeException("textures");
    if (atlas.size() < stride * static_cast<std::size_t>(atlasBlocksY))
        throw ArgumentOutOfRangeException("atlas");

    const std::uint8_t* from = source.data();
    // An 8x8 source at (4, 8) in a 16x16 atlas, with 4-pixel blocks of 8 bytes, starts at 8 * (1 +
    // 4 * 2) = 72. Its two 16-byte rows land at 72 and 104, one 32-byte stride apart.
    std::uint8_t* to = atlas.data() + bytes * (static_cast<std::size_t>(x / edge) +
                                               static_cast<std::size_t>(atlasBlocksX) *
                                                   static_cast<std::size_t>(y / edge));
    for (int row = 0; row < blocksY; ++row) {
        std::memcpy(to, from, rowBytes);
        from += rowBytes;
        to += stride;
    }
}

std::size_t CompressedBlocks::TwiddledOffset(const BlockLayout& layout, int x, int y) {
    std::uint64_t morton = 0;
    // A non-negative int has 31 value bits, so the highest y bit lands at position 61 and fits in
    // 64 bits.
    for (int bit = 0; bit < 31; ++bit) {
        morton |= static_cast<std::uint64_t>((static_cast<unsigned>(x) >> bit) & 1u) << (2 * bit);
        morton |= static_cast<std::uint64_t>((static_cast<unsigned>(y) >> bit) & 1u)
                  << (2 * bit + 1);
    }
    const int pixelsPerBlock = layout.blockEdge * layout.blockEdge;
    // Multiplied before dividing, because bytes per pixel is a fraction below one here. With 8
    // bytes for 4x4 pixels, (4, 0) has index 16 and gives byte 8.
    return static_cast<std::size_t>(morton * static_cast<std::uint64_t>(layout.bytesPerBlock) /
                                    static_cast<std::uint64_t>(pixelsPerBlock));
}

void CompressedBlocks::CopyTwiddled(const BlockLayout& layout, std::span<const std::uint8_t> source,
                                    int edge, std::span<std::uint8_t> atlas, int atlasEdge, int x,
                                    int y) {
    if (!IsPowerOfTwo(edge) || edge < layout.blockEdge) {
        throw ArgumentException("A twiddled texture must be a square power of two of at least " +
                                    std::to_string(layout.blockEdge) + " pixels, not " +
                                    std::to_string(edge),
                                "textures");
    }
    // Alignment makes the copy one unbroken range: inside the square only the low bits of x and y
    // change, and those are the low bits of the Morton index. An 8-pixel source at (8, 8) in a
    // 16-pixel atlas, at 8 bytes a block, has index 192 and fills bytes 96 to 127.
    if (x < 0 || y < 0 || x % edge != 0 || y % edge != 0) {
        throw ArgumentException("The place (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") of a " + Size(edge, edge) +
                                    " twiddled texture is not aligned to its size",
                                "rectList");
    }
    if (!IsPowerOfTwo(atlasEdge) || x + edge > atlasEdge || y + edge > atlasEdge) {
        throw ArgumentOutOfRangeException("rectList");
    }
    const std::size_t size = layout.DataSize(edge, edge);
    const std::size_t offset = TwiddledOffset(layout, x, y);
    if (source.size() < size)
        throw ArgumentOutOfRangeException("textures");
    if (atlas.size() < offset + size)
        throw ArgumentOutOfRangeException("atlas");
    std::memcpy(atlas.data() + offset, source.data(), size);
}

}  // namespace Vorn::Framework::Texture
