/*
 * Unpacks a compressed 4x4 block by building a small palette from two stored endpoints and then
 * looking up each pixel's index in it. Both formats share the colour step, which fills all four
 * bytes of each pixel. DXT5 runs it on the second half of its block and then overwrites the alpha
 * bytes from the first half, so that order matters.
 */
#include "engine/content/BlockDecoder.h"

namespace Engine {

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Expand565(int c) {
    int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Copying the top bits into the low ones makes the range reach both ends: 31 becomes 248 | 7 =
    // 255, and 0 stays 0.
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// `a` weighted `wa`, `b` weighted `wb`, over their sum, rounded to nearest.
int Mix(int a, int wa, int b, int wb) {
    int total = wa + wb;
    // Adding half the total rounds to nearest: 255 and 0 weighted 2 and 1 give 511 / 3 = 170.
    return (a * wa + b * wb + total / 2) / total;
}

Rgb Mix(Rgb a, int wa, Rgb b, int wb) {
    return {Mix(a.r, wa, b.r, wb), Mix(a.g, wa, b.g, wb), Mix(a.b, wa, b.b, wb)};
}

// The colour half of both formats. Only DXT1 lets the order of the endpoints
// pick the three-colour mode.
void DecodeColours(const std::uint8_t* block, bool allowThreeColours, BlockDecoder::Pixels& out) {
    int c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    Rgb palette[4] = {Expand565(c0), Expand565(c1)};
    std::uint8_t alpha[4] = {255, 255, 255, 255};
    // Compares the packed 16-bit values, not the widened colours. Equal endpoints take the
    // three-colour branch when it is allowed.
    if (c0 > c1 || !allowThreeColours) {
        palette[2] = Mix(palette[0], 2, palette[1], 1);
        palette[3] = Mix(palette[0], 1, palette[1], 2);
    } else {
        palette[2] = Mix(palette[0], 1, palette[1], 1);
        palette[3] = {0, 0, 0};
        alpha[3] = 0;
    }
    // The top byte is cast first because shifting 128 or more left by 24 does not fit a signed
    // int.
    std::uint32_t indices =
        block[4] | block[5] << 8 | block[6] << 16 | static_cast<std::uint32_t>(block[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        unsigned index = (indices >> (2 * i)) & 3;
        out[i * 4 + 0] = static_cast<std::uint8_t>(palette[index].r);
        out[i * 4 + 1] = static_cast<std::uint8_t>(palette[index].g);
        out[i * 4 + 2] = static_cast<std::uint8_t>(palette[index].b);
        out[i * 4 + 3] = alpha[index];
    }
}

}  // namespace

BlockDecoder::Pixels BlockDecoder::DecodeDxt1(const std::uint8_t* block) {
    Pixels pixels{};
    DecodeColours(block, true, pixels);
    return pixels;
}

BlockDecoder::Pixels BlockDecoder::DecodeDxt5(const std::uint8_t* block) {
    Pixels pixels{};
    DecodeColours(block + 8, false, pixels);
    int a0 = block[0], a1 = block[1];
    int alphas[8] = {a0, a1};
    if (a0 > a1) {
        // Six steps between the endpoints: 255 and 0 give alphas[2] = (255 * 6 + 3) / 7 = 219.
        for (int i = 1; i < 7; ++i)
            alphas[i + 1] = Mix(a0, 7 - i, a1, i);
    } else {
        // Equal endpoints also land here. Four steps lie between them: 0 and 255 give alphas[2] =
        // 257 / 5 = 51.
        for (int i = 1; i < 5; ++i)
            alphas[i + 1] = Mix(a0, 5 - i, a1, i);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // 48 bits of 3-bit indices, first pixel in the lowest bits.
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(alphas[(indices >> (3 * i)) & 7]);
    return pixels;
}

}  // namespace Engine
