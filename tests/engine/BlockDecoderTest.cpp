/*
 * Checks how single 4x4 DXT1 and DXT5 blocks decode, then how the texture sampler reads whole
 * textures made of such blocks. Blocks are built byte by byte from 16-bit endpoint colours and
 * packed indices, and the expected colours are written out as numbers rather than computed, so the
 * test does not share the decoder's arithmetic. The decoder tests compare pixels as text, which
 * puts all four channels in one failure message; the sampler test compares floats with a small
 * tolerance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/BlockDecoder.h"
#include "engine/content/Texture2D.h"
#include "engine/ui/TextureSampler.h"

using namespace Engine;

namespace {

struct Rgba {
    int r, g, b, a;
};

// Index bytes giving row 0 index 0, row 1 index 1, and so on.
constexpr std::uint8_t ROWS_0123[] = {0x00, 0x55, 0xAA, 0xFF};
// Index bytes giving each row the indices 0, 1, 2, 3 left to right.
constexpr std::uint8_t COLUMNS_0123[] = {0xE4, 0xE4, 0xE4, 0xE4};

// Lays out the 8 bytes of a DXT1 block: both endpoints low byte first, then one index byte per
// row. Red, 0xF800, becomes 0x00, 0xF8. The order of c0 and c1 matters: c0 > c1 selects four
// colours, anything else three and transparent. indices must point to at least four bytes.
std::vector<std::uint8_t> Dxt1(std::uint16_t c0, std::uint16_t c1, const std::uint8_t* indices) {
    return {static_cast<std::uint8_t>(c0),
            static_cast<std::uint8_t>(c0 >> 8),
            static_cast<std::uint8_t>(c1),
            static_cast<std::uint8_t>(c1 >> 8),
            indices[0],
            indices[1],
            indices[2],
            indices[3]};
}

// i runs from 0 to 15, row by row, with four bytes per pixel. to_string takes each byte as a
// number, so 255 prints as digits and not as a character.
std::string Describe(const BlockDecoder::Pixels& pixels, int i) {
    return std::to_string(pixels[i * 4]) + "," + std::to_string(pixels[i * 4 + 1]) + "," +
           std::to_string(pixels[i * 4 + 2]) + "," + std::to_string(pixels[i * 4 + 3]);
}

}  // namespace

// 0x8410 holds 16, 32 and 16 in 5, 6 and 5 bits. Repeating the top bits below gives 16 * 8 + 4 =
// 132 and 32 * 4 + 2 = 130. Entry 2 takes two thirds of the first endpoint, so its green is 130 *
// 2 / 3 = 86.7, rounded to 87. With three colours entry 2 is the average, where 127.5 rounds up to
// 128.
TEST(BlockDecoder, Dxt1BlocksDecodeToTheirPalettes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        std::array<Rgba, 4> palette;  // worked out by hand
        const char* indices;          // the palette entry of each pixel, row by row
    } cases[] = {
        {"four colours: red over blue",
         Dxt1(0xF800, 0x001F, COLUMNS_0123),
         {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
         "0123012301230123"},
        {"four colours: rows keep the stored order",
         Dxt1(0xF800, 0x001F, ROWS_0123),
         {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
         "0000111122223333"},
        {"four colours: endpoints widen by bit replication",
         Dxt1(0x8410, 0x0000, COLUMNS_0123),
         {{{132, 130, 132, 255}, {0, 0, 0, 255}, {88, 87, 88, 255}, {44, 43, 44, 255}}},
         "0123012301230123"},
        {"three colours and transparent: blue under red",
         Dxt1(0x001F, 0xF800, COLUMNS_0123),
         {{{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}}},
         "0123012301230123"},
        {"three colours and transparent: equal endpoints",
         Dxt1(0x07E0, 0x07E0, ROWS_0123),
         {{{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}},
         "0000111122223333"},
    };
    for (const auto& c : cases) {
        auto pixels = BlockDecoder::DecodeDxt1(c.block.data());
        for (int i = 0; i < 16; ++i) {
            Rgba want = c.palette[static_cast<std::size_t>(c.indices[i] - '0')];
            std::string expected = std::to_string(want.r) + "," + std::to_string(want.g) + "," +
                                   std::to_string(want.b) + "," + std::to_string(want.a);
            EXPECT_EQ(Describe(pixels, i), expected) << c.name << ": pixel " << i;
        }
    }
}

// With a0 > a1 the alphas between are sevenths: index 2 is 255 * 6 / 7 = 218.6, so 219. Otherwise
// they are fifths, index 2 being (4 * 40 + 240) / 5 = 80, and indices 6 and 7 mean 0 and 255. The
// last case has c0 < c1 and colour index 3, which in DXT1 would be transparent black; here it is
// (0 + 2 * 255) / 3 = 170.
TEST(BlockDecoder, Dxt5BlocksDecodeTheirAlphaAndAlwaysFourColours) {
    // Alpha indices 0..7 twice over: 3-bit fields from the lowest bit up.
    const std::uint8_t alphaIndices[] = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    auto block = [&](std::uint8_t a0, std::uint8_t a1, std::uint16_t c0, std::uint16_t c1,
                     std::uint8_t colourIndices) {
        // A DXT5 block is 16 bytes in this order: two alpha endpoints, six bytes of alpha indices,
        // then a colour block laid out as in DXT1.
        std::vector<std::uint8_t> bytes{a0, a1};
        bytes.insert(bytes.end(), alphaIndices, alphaIndices + 6);
        const std::uint8_t indices[] = {colourIndices, colourIndices, colourIndices, colourIndices};
        auto colour = Dxt1(c0, c1, indices);
        bytes.insert(bytes.end(), colour.begin(), colour.end());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        std::array<int, 8> alphas;  // worked out by hand
        // Only r, g and b are compared; the expected alpha comes from alphas.
        Rgba colour;                // of every pixel
    } cases[] = {
        {"eight alphas (255 over 0), red",
         block(255, 0, 0xF800, 0x001F, 0x00),
         {255, 0, 219, 182, 146, 109, 73, 36},
         {255, 0, 0, 0}},
        {"six alphas and 0, 255 (40 under 240)",
         block(40, 240, 0xF800, 0x001F, 0x00),
         {40, 240, 80, 120, 160, 200, 0, 255},
         {255, 0, 0, 0}},
        {"colour endpoints in three-colour order still give four colours",
         block(255, 0, 0x0000, 0xFFFF, 0xFF),
         {255, 0, 219, 182, 146, 109, 73, 36},
         {170, 170, 170, 0}},
    };
    for (const auto& c : cases) {
        auto pixels = BlockDecoder::DecodeDxt5(c.block.data());
        for (int i = 0; i < 16; ++i) {
            // The 16 pixels go through the eight alpha indices twice, so pixel 13 expects
            // alphas[5].
            std::string expected = std::to_string(c.colour.r) + "," + std::to_string(c.colour.g) +
                                   "," + std::to_string(c.colour.b) + "," +
                                   std::to_string(c.alphas[static_cast<std::size_t>(i % 8)]);
            EXPECT_EQ(Describe(pixels, i), expected) << c.name << ": pixel " << i;
        }
    }
}

TEST(BlockDecoder, SamplerReadsBlockTexturesBottomRowFirst) {
    // 8x8 DXT1: the bottom-left block has rows of index 0..3 (red, blue, and
    // the two between), the bottom-right one is green, the top ones
    // transparent; rows of blocks go bottom up as the texture keeps them.
    std::vector<std::uint8_t> data;
    const std::uint8_t zero[] = {0, 0, 0, 0}, three[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Both top blocks have equal endpoints, which selects three colours, so index 3 is
    // transparent. Four blocks of 8 bytes make the 32 bytes of an 8x8 texture.
    for (const auto& block : {Dxt1(0xF800, 0x001F, ROWS_0123), Dxt1(0x07E0, 0x0000, zero),
                              Dxt1(0x0000, 0x0000, three), Dxt1(0x0000, 0x0000, three)})
        data.insert(data.end(), block.begin(), block.end());
    auto dxt1 = std::make_shared<Texture2D>(8, 8, TextureFormat::DXT1, 1, data);
    auto sampler = UI::TextureSampler::ForTexture(dxt1);
    ASSERT_TRUE(sampler.valid());
    struct Case {
        const char* name;
        int x, y;
        Rgba expected;
    } cases[] = {
        {"bottom row of the first block", 1, 0, {255, 0, 0, 255}},
        {"second row", 2, 1, {0, 0, 255, 255}},
        {"fourth row", 3, 3, {85, 0, 170, 255}},
        {"the block to the right", 6, 2, {0, 255, 0, 255}},
        {"the row of blocks above", 2, 6, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Texel centres: the bilinear sample is the texel itself.
        Color got = sampler.Sample((static_cast<float>(c.x) + 0.5f) / 8,
                                   (static_cast<float>(c.y) + 0.5f) / 8);
        EXPECT_NEAR(got.r * 255, c.expected.r, 0.01) << c.name;
        EXPECT_NEAR(got.g * 255, c.expected.g, 0.01) << c.name;
        EXPECT_NEAR(got.b * 255, c.expected.b, 0.01) << c.name;
        EXPECT_NEAR(got.a * 255, c.expected.a, 0.01) << c.name;
    }

    // DXT5: one 4x4 block, alpha by the index table, colour green.
    std::vector<std::uint8_t> five{40, 240, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    // The alpha endpoints 40 and 240 are in rising order, so index 5 is (40 + 4 * 240) / 5 = 200.
    auto colour = Dxt1(0x07E0, 0x0000, zero);
    five.insert(five.end(), colour.begin(), colour.end());
    auto dxt5 = std::make_shared<Texture2D>(4, 4, TextureFormat::DXT5, 1, five);
    auto fiveSampler = UI::TextureSampler::ForTexture(dxt5);
    ASSERT_TRUE(fiveSampler.valid());
    // Pixel 13 (row 3, column 1) has alpha index 5: 200.
    EXPECT_NEAR(fiveSampler.Sample(1.5f / 4, 3.5f / 4).a * 255, 200, 0.01);
    EXPECT_NEAR(fiveSampler.Sample(1.5f / 4, 3.5f / 4).g, 1, 1e-6);
}

TEST(BlockDecoder, OtherCompressedFormatsAreNotSampledButUnreadableTexturesStillDraw) {
    auto etc = std::make_shared<Texture2D>(8, 8, TextureFormat::ETC_RGB4, false);
    EXPECT_FALSE(UI::TextureSampler::ForTexture(etc).valid());
    // An atlas the combiner applied is no longer readable on the CPU; the device still has it.
    auto applied = std::make_shared<Texture2D>(8, 8, TextureFormat::DXT1, false);
    applied->Apply(false, true);
    EXPECT_TRUE(UI::TextureSampler::ForTexture(applied).valid());
}
