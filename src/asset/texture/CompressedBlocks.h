#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vorn::Framework::Texture {

// How a block-compressed format lays out its data: square blocks of
// blockEdge pixels, bytesPerBlock bytes each, stored in rows of blocks from
// the bottom up, or (twiddled) in the Morton order of the pixels.
struct BlockLayout {
    int blockEdge = 4;
    int bytesPerBlock = 8;
    bool twiddled = false;

    int BlocksAcross(int pixels) const { return (pixels + blockEdge - 1) / blockEdge; }
    // Bytes of an image of width x height pixels (whole blocks).
    std::size_t DataSize(int width, int height) const;
};

// The copies of compressed blocks into an atlas that the texture combiner
// makes: byte for byte, nothing decoded. Each checks its place first and
// raises ArgumentException (a place off the block grid, a source that is not
// whole blocks) or ArgumentOutOfRangeException (outside the atlas, short
// data) before it writes anything. Any thread, on buffers it is given.
struct CompressedBlocks {
    // A source of width x height pixels in rows of blocks, to its place (x, y)
    // in an atlas of atlasWidth x atlasHeight pixels.
    static void CopyBlockRows(const BlockLayout& layout, std::span<const std::uint8_t> source,
                              int width, int height, std::span<std::uint8_t> atlas, int atlasWidth,
                              int atlasHeight, int x, int y);
    // A square twiddled source of `edge` pixels, copied as one range to where
    // its place (x, y) starts in a square twiddled atlas of atlasEdge pixels.
    // Both edges are powers of two and the place is aligned to the source's edge.
    static void CopyTwiddled(const BlockLayout& layout, std::span<const std::uint8_t> source,
                             int edge, std::span<std::uint8_t> atlas, int atlasEdge, int x, int y);
    // The first byte of pixel (x, y) in twiddled data: its Morton index (x in
    // the even bits) over the pixels that share a byte.
    static std::size_t TwiddledOffset(const BlockLayout& layout, int x, int y);
};

}  // namespace Vorn::Framework::Texture
