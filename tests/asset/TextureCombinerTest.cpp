/*
 * Packs small compressed textures into one atlas through the shared TextureCombiner and checks the
 * result byte by byte. The helpers build source data whose bytes tell where they came from, so a
 * block copied to the wrong place shows up in a comparison. Some tests hand CombineTextures a list
 * of places, others let it choose them; where the content matters, the atlas is read back with
 * deviceData. The fixture resets the combiner around each test, because its cached atlases and
 * buffers outlive a single call. The last test calls the block copier directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asset/texture/CombineTextureAssetRef.h"
#include "asset/texture/CompressedBlocks.h"
#include "asset/texture/TextureCombiner.h"
#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Debug.h"
#include "engine/content/BlockDecoder.h"
#include "engine/content/Texture2D.h"

#include <stb_dxt.h>

using Engine::BlockDecoder;
using Engine::RectInt;
using Engine::Texture2D;
using Engine::TextureFormat;
using Vorn::Framework::Texture::BlockLayout;
using Vorn::Framework::Texture::CombineTextureAssetRef;
using Vorn::Framework::Texture::CompressedBlocks;
using Vorn::Framework::Texture::TextureCombiner;

namespace {

// A block format as the tests need it: edge is the block's side in pixels, bytes its stored size.
// TaggedBlocks writes three marker bytes into each block, so bytes must be at least 3.
struct FormatInfo {
    TextureFormat format;
    int edge;
    int bytes;
};

// Compressed data whose every block says where it came from: texture `tag`,
// block (bx, by), then a running count; the layout (rows of blocks, bottom up)
// is the one the engine stores.
std::vector<std::uint8_t> TaggedBlocks(const FormatInfo& f, int width, int height,
                                       std::uint8_t tag) {
    // Partly covered blocks count as whole ones: at edge 5 a 64-pixel side gives (64 + 4) / 5 = 13
    // blocks, and at edge 4 a 6-pixel side gives 2.
    int across = (width + f.edge - 1) / f.edge, down = (height + f.edge - 1) / f.edge;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(across * down * f.bytes));
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            std::uint8_t* block = &data[static_cast<std::size_t>((by * across + bx) * f.bytes)];
            // Byte i holds i before the first three are overwritten, so a copy that is shifted
            // inside a block can be seen too.
            for (int i = 0; i < f.bytes; ++i)
                block[i] = static_cast<std::uint8_t>(i);
            block[0] = tag;
            // Coordinates are cut to a byte, so they are unique only up to 256 blocks a side; the
            // 1024 blocks of a 4096-pixel row wrap around.
            block[1] = static_cast<std::uint8_t>(bx);
            block[2] = static_cast<std::uint8_t>(by);
        }
    }
    return data;
}

// The data is taken by value and moved into the texture, so a caller that compares later keeps its
// own copy, as the twiddled test does, or builds the same bytes again.
std::shared_ptr<Texture2D> MakeTexture(TextureFormat format, int width, int height,
                                       std::vector<std::uint8_t> data, const std::string& name) {
    auto texture = std::make_shared<Texture2D>(width, height, format, 1, std::move(data));
    // The name turns up in the combiner's error texts, which BadInputIsRefusedWithAClearError
    // compares word for word.
    texture->SetName(name);
    return texture;
}

// Real DXT1 data of a colour gradient (different for every `seed`), made by stb_dxt.
std::vector<std::uint8_t> GradientDxt1(int width, int height, int seed) {
    std::vector<std::uint8_t> data;
    // Both sides must be multiples of 4, since a remainder would be dropped without notice. Blocks
    // are appended row by row, so block (bx, by) starts at byte (by * (width / 4) + bx) * 8.
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            std::uint8_t rgba[64];
            for (int i = 0; i < 16; ++i) {
                // i walks the 16 pixels row by row: i = 6 in block (1, 0) is the pixel x = 4 + 2 =
                // 6, y = 0 + 1 = 1.
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // The sums may pass 255 and wrap in the cast: x = 127 with seed 1 gives 929,
                // stored as 161. Equal arguments still give equal bytes, which is what the
                // comparisons rely on.
                rgba[i * 4 + 0] = static_cast<std::uint8_t>(x * 7 + seed * 40);
                rgba[i * 4 + 1] = static_cast<std::uint8_t>(y * 5 + seed * 90);
                rgba[i * 4 + 2] = static_cast<std::uint8_t>((x ^ y) * 3 + seed);
                rgba[i * 4 + 3] = 255;
            }
            std::uint8_t block[8];
            // The 0 asks for no alpha, so stb_dxt writes an 8-byte DXT1 block; with alpha it would
            // write 16 bytes and overrun the array.
            stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
            data.insert(data.end(), block, block + 8);
        }
    }
    return data;
}

// Morton index of a pixel, x in the even bits, written out bit by bit.
std::size_t Morton(int x, int y) {
    std::size_t index = 0;
    // Sixteen bits of each coordinate are read, so x and y must lie in 0 to 65535. For (48, 48)
    // bits 4 and 5 of both are set: 256 + 1024 from x and 512 + 2048 from y make 3840.
    for (int bit = 0; bit < 16; ++bit) {
        index |= static_cast<std::size_t>((x >> bit) & 1) << (2 * bit);
        index |= static_cast<std::size_t>((y >> bit) & 1) << (2 * bit + 1);
    }
    return index;
}

// The combiner is one object shared by all these tests, so without a reset an atlas or buffer made
// by one test could be found by the next.
class TextureCombinerTest : public testing::Test {
protected:
    void SetUp() override { combiner.Reset(); }
    void TearDown() override { combiner.Reset(); }
    TextureCombiner& combiner = TextureCombiner::Instance();
};

}  // namespace

// Each case makes one tagged texture per size and compares every source block with the atlas bytes
// at its place. Atlas space that no source covers is not looked at.
TEST_F(TextureCombinerTest, EveryBlockLandsAtItsPlace) {
    struct Case {
        const char* name;
        FormatInfo format;
        int atlasWidth, atlasHeight;
        std::vector<std::pair<int, int>> sizes;
        // Places are in pixels and start on a block edge. In the ASTC 5x5 case the second place
        // ends at y = 55 + 10 = 65, past the 64-pixel atlas, yet it fits because that atlas is
        // stored as 13 rows of 5-pixel blocks.
        std::vector<RectInt> places;
    } cases[] = {
        {"DXT1 side by side",
         {TextureFormat::DXT1, 4, 8},
         256,
         128,
         {{128, 128}, {128, 128}},
         {{0, 0, 128, 128}, {128, 0, 128, 128}}},
        {"DXT5 mixed sizes",
         {TextureFormat::DXT5, 4, 16},
         128,
         128,
         {{64, 32}, {32, 64}, {16, 16}},
         {{0, 0, 64, 32}, {64, 0, 32, 64}, {96, 112, 16, 16}}},
        {"ETC_RGB4",
         {TextureFormat::ETC_RGB4, 4, 8},
         64,
         64,
         {{32, 32}, {32, 32}},
         {{0, 32, 32, 32}, {32, 0, 32, 32}}},
        {"ETC2_RGBA8", {TextureFormat::ETC2_RGBA8, 4, 16}, 64, 32, {{16, 32}}, {{48, 0, 16, 32}}},
        {"ASTC 4x4",
         {TextureFormat::ASTC_RGBA_4x4, 4, 16},
         32,
         32,
         {{8, 8}, {8, 8}},
         {{0, 0, 8, 8}, {24, 24, 8, 8}}},
        {"ASTC 5x5 on a 64-pixel atlas",
         {TextureFormat::ASTC_RGB_5x5, 5, 16},
         64,
         64,
         {{20, 20}, {40, 10}},
         {{0, 0, 20, 20}, {20, 55, 40, 10}}},
        {"ASTC 8x8",
         {TextureFormat::ASTC_RGBA_8x8, 8, 16},
         128,
         64,
         {{64, 64}, {32, 32}},
         {{0, 0, 64, 64}, {96, 32, 32, 32}}},
    };
    for (const auto& c : cases) {
        TextureCombiner::TextureList textures;
        // Tags start at 1, so a tagged block can't be mistaken for zeroed data.
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            textures.push_back(
                MakeTexture(c.format.format, c.sizes[i].first, c.sizes[i].second,
                            TaggedBlocks(c.format, c.sizes[i].first, c.sizes[i].second,
                                         static_cast<std::uint8_t>(i + 1)),
                            "t" + std::to_string(i)));
        }
        auto ref = combiner.CombineTextures(textures, c.places, c.atlasWidth, c.atlasHeight, false);
        auto atlas = ref->texture();
        ASSERT_TRUE(atlas) << c.name;
        EXPECT_EQ(atlas->format(), c.format.format) << c.name;
        EXPECT_EQ(atlas->width(), c.atlasWidth) << c.name;
        EXPECT_EQ(atlas->mipmapCount(), 1) << c.name;
        EXPECT_FALSE(atlas->isReadable()) << c.name;
        EXPECT_EQ(ref->RectList(), c.places) << c.name;
        auto data = atlas->deviceData();
        // The atlas side may not be a multiple of the edge, so its row length rounds up; the
        // source sizes here are whole blocks and divide evenly below.
        int atlasAcross = (c.atlasWidth + c.format.edge - 1) / c.format.edge;
        for (std::size_t i = 0; i < textures.size(); ++i) {
            auto source = TaggedBlocks(c.format, c.sizes[i].first, c.sizes[i].second,
                                       static_cast<std::uint8_t>(i + 1));
            int across = c.sizes[i].first / c.format.edge, down = c.sizes[i].second / c.format.edge;
            for (int by = 0; by < down; ++by) {
                for (int bx = 0; bx < across; ++bx) {
                    // Source and atlas rows differ in length, so each side needs its own offset.
                    // The second ASTC 5x5 texture, at (20, 55), begins in row 11, column 4: (11 *
                    // 13 + 4) * 16 = 2352.
                    std::size_t at = static_cast<std::size_t>(
                        ((c.places[i].y / c.format.edge + by) * atlasAcross +
                         c.places[i].x / c.format.edge + bx) *
                        c.format.bytes);
                    std::size_t from =
                        static_cast<std::size_t>((by * across + bx) * c.format.bytes);
                    // ASSERT ends the test at the first wrong block, since one misplaced texture
                    // would otherwise report every block it has.
                    ASSERT_EQ(std::memcmp(&data[at], &source[from],
                                          static_cast<std::size_t>(c.format.bytes)),
                              0)
                        << c.name << ": texture " << i << " block " << bx << "," << by;
                }
            }
        }
    }
}

// Repeats the placement check at pixel level: sampled blocks of atlas and source are decoded and
// compared. The sources are made again from the same seeds, 1 and 2.
TEST_F(TextureCombinerTest, DecodedBlocksOfTheAtlasMatchTheSources) {
    // Two DXT1 textures of 128x128 at (0, 0) and (128, 0) in a 256x128 atlas:
    // 16384 bytes, the second texture's first block row starting at byte 256.
    TextureCombiner::TextureList textures{
        MakeTexture(TextureFormat::DXT1, 128, 128, GradientDxt1(128, 128, 1), "a"),
        MakeTexture(TextureFormat::DXT1, 128, 128, GradientDxt1(128, 128, 2), "b")};
    auto ref =
        combiner.CombineTextures(textures, {{0, 0, 128, 128}, {128, 0, 128, 128}}, 256, 128, false);
    auto data = ref->texture()->deviceData();
    ASSERT_EQ(data.size(), 16384u);
    // 256 / 4 = 64 by 128 / 4 = 32 blocks of 8 bytes make 2048 * 8 = 16384.
    EXPECT_EQ(TextureCombiner::GetSize(TextureFormat::DXT1, 256, 128).dataSize, 16384u);
    auto second = GradientDxt1(128, 128, 2);
    EXPECT_EQ(std::memcmp(&data[256], second.data(), 8), 0);

    for (int t = 0; t < 2; ++t) {
        auto source = GradientDxt1(128, 128, t + 1);
        // Steps of 7 and 5 pick 5 rows and 7 columns, so 35 of the 1024 blocks of each texture are
        // decoded.
        for (int by = 0; by < 32; by += 7) {
            for (int bx = 0; bx < 32; bx += 5) {
                auto expected =
                    BlockDecoder::DecodeDxt1(&source[static_cast<std::size_t>((by * 32 + bx) * 8)]);
                // An atlas row holds 64 blocks, 32 from each texture. Block (5, 7) of texture 1 is
                // therefore at (7 * 64 + 32 + 5) * 8 = 3880 here, but at (7 * 32 + 5) * 8 = 1832
                // in its source.
                auto actual = BlockDecoder::DecodeDxt1(
                    &data[static_cast<std::size_t>((by * 64 + t * 32 + bx) * 8)]);
                EXPECT_EQ(actual, expected) << "texture " << t << " block " << bx << "," << by;
            }
        }
    }
}

// Twiddled data follows Morton order, in which a power-of-two square aligned to its own size takes
// one unbroken run of bytes. Each source can therefore be compared with a single memcmp at its
// Morton offset.
TEST_F(TextureCombinerTest, TwiddledSourcesAreCopiedAsOneRangeEach) {
    struct Case {
        const char* name;
        TextureFormat format;
        int bytes;                                     // per 4x4 pixels
        // A request of 48x40 becomes 64x64, the power of two that holds the longer side. In the
        // 2-bit case the place at y = 32 lies outside the 64x32 asked for but inside the 64x64
        // that is made.
        int atlasWidth, atlasHeight, edge;             // the atlas is made square, a power of two
        std::vector<std::pair<int, RectInt>> sources;  // edge, place
    } cases[] = {
        {"PVRTC 4 bits",
         TextureFormat::PVRTC_RGBA4,
         8,
         64,
         64,
         64,
         {{32, {0, 0, 32, 32}},
          {32, {32, 0, 32, 32}},
          {16, {0, 32, 16, 16}},
          {16, {48, 48, 16, 16}}}},
        {"PVRTC 2 bits",
         TextureFormat::PVRTC_RGB2,
         4,
         64,
         32,
         64,
         {{32, {32, 32, 32, 32}}, {16, {16, 0, 16, 16}}}},
        {"odd atlas size rounds up",
         TextureFormat::PVRTC_RGB4,
         8,
         48,
         40,
         64,
         {{16, {32, 16, 16, 16}}}},
    };
    for (const auto& c : cases) {
        TextureCombiner::TextureList textures;
        std::vector<RectInt> places;
        std::vector<std::vector<std::uint8_t>> sources;
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            int edge = c.sources[i].first;
            // Pixels times bytes per 16 pixels: a 32-pixel square at 8 bytes takes 1024 * 8 / 16 =
            // 512 bytes.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(edge * edge * c.bytes / 16));
            // 31 is odd, so no value repeats within 256 bytes, and i shifts the pattern so that
            // swapped sources differ.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<std::uint8_t>(k * 31 + i * 7 + 1);
            sources.push_back(bytes);
            textures.push_back(MakeTexture(c.format, edge, edge, bytes, "p" + std::to_string(i)));
            places.push_back(c.sources[i].second);
        }
        auto ref = combiner.CombineTextures(textures, places, c.atlasWidth, c.atlasHeight, true);
        auto atlas = ref->texture();
        EXPECT_EQ(atlas->width(), c.edge) << c.name;
        EXPECT_EQ(atlas->height(), c.edge) << c.name;
        // This follows the last argument of CombineTextures, which is true in this test.
        EXPECT_TRUE(atlas->linear()) << c.name;
        auto data = atlas->deviceData();
        ASSERT_EQ(data.size(), static_cast<std::size_t>(c.edge * c.edge * c.bytes / 16)) << c.name;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Worked out with the local Morton function rather than CompressedBlocks, so a mistake
            // in the tested offsets is not repeated here. The place (48, 48) at 8 bytes gives 3840
            // * 8 / 16 = 1920, and its 128 bytes end exactly at 2048, the size of the atlas.
            std::size_t offset =
                Morton(places[i].x, places[i].y) * static_cast<std::size_t>(c.bytes) / 16;
            // Checked first because memcmp would otherwise read past the end of the atlas data.
            ASSERT_LE(offset + sources[i].size(), data.size()) << c.name;
            EXPECT_EQ(std::memcmp(&data[offset], sources[i].data(), sources[i].size()), 0)
                << c.name << " source " << i;
        }
    }
}

// Each case must make CombineTextures throw, and the table also fixes whether an error line goes
// to the log along with the exception.
TEST_F(TextureCombinerTest, BadInputIsRefusedWithAClearError) {
    auto dxt1 = [](int w, int h, const char* name) {
        return MakeTexture(TextureFormat::DXT1, w, h,
                           TaggedBlocks({TextureFormat::DXT1, 4, 8}, w, h, 1), name);
    };
    auto unreadable = dxt1(8, 8, "locked");
    // From here on the texture counts as unreadable, which the second case relies on.
    unreadable->Apply(false, true);
    auto dxt5 = MakeTexture(TextureFormat::DXT5, 8, 8,
                            TaggedBlocks({TextureFormat::DXT5, 4, 16}, 8, 8, 1), "five");
    // 8 * 8 pixels at 4 bytes are 256 bytes, so the data has the right size and only the format is
    // left to refuse.
    auto rgba = MakeTexture(TextureFormat::RGBA32, 8, 8, std::vector<std::uint8_t>(256), "plain");
    std::vector<RectInt> one{{0, 0, 8, 8}}, two{{0, 0, 8, 8}, {8, 0, 8, 8}};
    struct Case {
        const char* name;
        TextureCombiner::TextureList textures;
        // The bad places break one rule at a time: (2, 0) stays inside the atlas but is off the
        // 4-pixel grid, while (12, 0) is on the grid but ends at 12 + 8 = 20, past the 16-pixel
        // atlas.
        std::vector<RectInt> places;
        int atlas;
        std::string message;  // what() of the exception; empty: only its kind is checked
        // Empty means that no error may be logged at all, not that the log goes unchecked.
        std::string logLine;  // the error written to the log, if any
    } cases[] = {
        {"null texture",
         {dxt1(8, 8, "a"), nullptr},
         two,
         16,
         "can't combine null texture",
         "can't combine null texture"},
        {"unreadable",
         {dxt1(8, 8, "a"), unreadable},
         two,
         16,
         "the Texture locked is not readable",
         "the Texture locked is not readable"},
        {"mixed formats",
         {dxt1(8, 8, "one"), dxt5},
         two,
         16,
         "must have the same texture format one:DXT1 five:DXT5",
         ""},
        {"unsupported format",
         {rgba},
         one,
         16,
         "Not supported format",
         "Not supported format RGBA32"},
        {"place off the block grid",
         {dxt1(8, 8, "a")},
         {{2, 0, 8, 8}},
         16,
         "The place (2, 0) is not on the 4-pixel block grid (Parameter 'rectList')",
         ""},
        {"size off the block grid",
         {dxt1(6, 8, "a")},
         one,
         16,
         "A 6x8 texture is not whole 4-pixel blocks (Parameter 'textures')",
         ""},
        {"place outside the atlas", {dxt1(8, 8, "a")}, {{12, 0, 8, 8}}, 16, "", ""},
        {"one place short",
         {dxt1(8, 8, "a"), dxt1(8, 8, "b")},
         one,
         16,
         "rectList needs one place for each of the 2 textures, not 1 (Parameter 'rectList')",
         ""},
    };
    for (const auto& c : cases) {
        // Installed anew for each case, so that the lines read below belong to that case.
        auto log = Engine::CaptureLogSink::Install();
        try {
            combiner.CombineTextures(c.textures, c.places, c.atlas, c.atlas, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& error) {
            if (!c.message.empty()) {
                EXPECT_EQ(error.what(), c.message) << c.name;
            }
        }
        auto errors = log->Lines(Engine::LogType::Error);
        if (c.logLine.empty()) {
            EXPECT_TRUE(errors.empty()) << c.name;
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.logLine}) << c.name;
        }
    }
    // The loop catches std::exception and so can't tell the kinds apart. These two calls check the
    // types, the first of them for the case whose message is left empty.
    EXPECT_THROW(combiner.CombineTextures({dxt1(8, 8, "a")}, {{12, 0, 8, 8}}, 16, 16, false),
                 Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(combiner.CombineTextures({dxt1(8, 8, "a"), nullptr}, two, 16, 16, false),
                 Vorn::VornException);
}

// Follows a cached atlas through its life: the first call builds it, the same list returns the
// same ref, and the release that brings the count back to 0 destroys it and takes it out of the
// cache.
TEST_F(TextureCombinerTest, SameSourcesShareOneAtlasUntilItsLastRelease) {
    TextureCombiner::TextureList textures;
    for (int i = 0; i < 3; ++i) {
        textures.push_back(MakeTexture(
            TextureFormat::DXT1, 16, 16,
            TaggedBlocks({TextureFormat::DXT1, 4, 8}, 16, 16, static_cast<std::uint8_t>(i)),
            "s" + std::to_string(i)));
    }
    std::vector<RectInt> places{{0, 0, 16, 16}, {16, 0, 16, 16}, {32, 0, 16, 16}};
    // An underscore follows each instance ID, the last one too: 5, 6 and 7 would give 5_6_7_. The
    // same string serves as asset name and path below.
    EXPECT_EQ(combiner.GetTextureID(textures),
              std::to_string(textures[0]->GetInstanceID()) + "_" +
                  std::to_string(textures[1]->GetInstanceID()) + "_" +
                  std::to_string(textures[2]->GetInstanceID()) + "_");

    auto first = combiner.CombineTextures(textures, places, 64, 16, false);
    // CombineTextures does not retain on behalf of its caller: a new ref starts at 0, and whoever
    // keeps the atlas must call Retain.
    EXPECT_EQ(first->RefCount(), 0);
    EXPECT_EQ(first->AssetName(), combiner.GetTextureID(textures));
    EXPECT_EQ(first->AssetPath(), first->AssetName());
    auto again = combiner.CombineTextures(textures, places, 64, 16, false);
    EXPECT_EQ(again, first) << "the cached atlas";
    auto atlas = first->texture();
    EXPECT_EQ(first->AssetObject(), atlas);

    // The count goes 1, 2, 1, 0, and the atlas must survive the step down to 1.
    first->Retain();
    first->Retain();
    first->Release();
    EXPECT_FALSE(atlas->IsDestroyed());
    first->Release();
    EXPECT_TRUE(atlas->IsDestroyed()) << "the last release destroys the atlas";
    EXPECT_EQ(first->AssetObject(), nullptr);

    // Sources, places and size are as before, so only the last release can account for a new
    // atlas.
    auto rebuilt = combiner.CombineTextures(textures, places, 64, 16, false);
    EXPECT_NE(rebuilt, first);
    ASSERT_TRUE(rebuilt->texture());
    EXPECT_NE(rebuilt->texture(), atlas);
    // Both builds need 16 * 4 blocks of 8 bytes, 512 in all, so the second takes the buffer that
    // the first left behind.
    EXPECT_EQ(combiner.cachedBufferCount(), 1u) << "one buffer for one data size, reused";

    // Another order is another atlas.
    TextureCombiner::TextureList reversed(textures.rbegin(), textures.rend());
    // The ID joins the instance IDs in list order, so the reversed list gets a different one and
    // does not find the cached atlas.
    EXPECT_NE(combiner.CombineTextures(reversed, places, 64, 16, false), rebuilt);
}

// The buffer is not cleared between atlases of equal data size, so uncovered parts carry older
// bytes. A caller that needs defined content everywhere has to cover the whole atlas.
TEST_F(TextureCombinerTest, ReusedBufferKeepsWhatNoSourceCovers) {
    // Both atlases are 32x16 DXT1 (256 bytes): the second covers only its left half.
    auto full = MakeTexture(TextureFormat::DXT1, 32, 16,
                            TaggedBlocks({TextureFormat::DXT1, 4, 8}, 32, 16, 9), "full");
    auto half = MakeTexture(TextureFormat::DXT1, 16, 16,
                            TaggedBlocks({TextureFormat::DXT1, 4, 8}, 16, 16, 5), "half");
    auto firstAtlas = combiner.CombineTextures({full}, {{0, 0, 32, 16}}, 32, 16, false)->texture();
    auto secondAtlas = combiner.CombineTextures({half}, {{0, 0, 16, 16}}, 32, 16, false)->texture();
    auto a = firstAtlas->deviceData(), b = secondAtlas->deviceData();
    EXPECT_EQ(b[0], 5) << "the new source";
    // A row has 8 blocks of 8 bytes, so block 4, at byte 32, is the first of the right half and
    // still has the tag 9. The memcmp then covers blocks 4 to 7 of that row.
    EXPECT_EQ(b[4 * 8], 9) << "the right half is the earlier atlas's";
    EXPECT_EQ(std::memcmp(&a[4 * 8], &b[4 * 8], 4 * 8), 0);
}

// The combiner chooses the places here and returns them through the pointer, one per texture in
// list order. The exact layout is left open; the test checks the rules a valid one must keep.
TEST_F(TextureCombinerTest, PackingPlacesTexturesInTheirOrder) {
    FormatInfo f{TextureFormat::DXT5, 4, 16};
    struct Case {
        const char* name;
        // The least gap in pixels between two textures. Sizes and places are multiples of 4, so a
        // padding of 3 leaves at least 4.
        int padding;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {"three sizes", 0, {{64, 64}, {128, 32}, {32, 128}}},
        {"padding rounds up to whole blocks", 3, {{64, 64}, {64, 64}, {16, 16}, {100, 20}}},
        {"one", 8, {{256, 256}}},
    };
    for (const auto& c : cases) {
        TextureCombiner::TextureList textures;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            textures.push_back(MakeTexture(f.format, c.sizes[i].first, c.sizes[i].second,
                                           TaggedBlocks(f, c.sizes[i].first, c.sizes[i].second,
                                                        static_cast<std::uint8_t>(i + 1)),
                                           "k" + std::to_string(i)));
        }
        std::vector<RectInt> places{{1, 2, 3, 4}};  // cleared first
        auto ref = combiner.CombineTextures(textures, &places, c.padding, false);
        ASSERT_EQ(places.size(), textures.size()) << c.name;
        // These become the bounds of the used area, which must equal the atlas size. Padding is
        // not added at the outer edge: the single 256x256 texture with padding 8 gives 256, not
        // 264.
        int right = 0, top = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].width, c.sizes[i].first) << c.name << " " << i;
            EXPECT_EQ(places[i].height, c.sizes[i].second) << c.name << " " << i;
            EXPECT_EQ(places[i].x % 4, 0) << c.name << " " << i;
            EXPECT_EQ(places[i].y % 4, 0) << c.name << " " << i;
            right = std::max(right, places[i].xMax());
            top = std::max(top, places[i].yMax());
            for (std::size_t j = 0; j < i; ++j) {
                // A gap of at least the padding on one axis is enough; two textures may share rows
                // or columns.
                bool apart = places[i].x >= places[j].xMax() + c.padding ||
                             places[j].x >= places[i].xMax() + c.padding ||
                             places[i].y >= places[j].yMax() + c.padding ||
                             places[j].y >= places[i].yMax() + c.padding;
                EXPECT_TRUE(apart) << c.name << ": " << i << " and " << j;
            }
        }
        EXPECT_EQ(ref->texture()->width(), right) << c.name;
        EXPECT_EQ(ref->texture()->height(), top) << c.name;
        EXPECT_EQ(ref->RectList(), places) << c.name;
        // The first block of each texture sits where its place says.
        auto data = ref->texture()->deviceData();
        for (std::size_t i = 0; i < places.size(); ++i) {
            // The atlas width equals right, so right / 4 is the row length in blocks, and 16 is
            // the size of a DXT5 block. The byte found there is the tag, i + 1.
            std::size_t at =
                static_cast<std::size_t>(((places[i].y / 4) * (right / 4) + places[i].x / 4) * 16);
            EXPECT_EQ(data[at], i + 1) << c.name << " " << i;
        }
    }
}

// Covers three refusals: one texture that is too long by itself, no list to put the places in, and
// textures that are too much together.
TEST_F(TextureCombinerTest, PackingRefusesWhatCannotFit) {
    auto wide = MakeTexture(TextureFormat::DXT1, 4096, 4,
                            TaggedBlocks({TextureFormat::DXT1, 4, 8}, 4096, 4, 1), "wide");
    std::vector<RectInt> places;
    // EXPECT_THROW can't check the text, hence the try block; an exception of another type would
    // escape it and fail the test.
    try {
        combiner.CombineTextures({wide}, &places, 0, false);
        ADD_FAILURE() << "no error";
    } catch (const Vorn::VornException& error) {
        EXPECT_STREQ(error.what(), "A texture size is bigger than the sprite sheet size!");
    }
    EXPECT_THROW(combiner.CombineTextures({wide}, nullptr, 0, false), Vorn::ArgumentNullException);
    TextureCombiner::TextureList big;
    // DXT1 takes half a byte per pixel, hence 1024 * 1024 / 2 bytes each; the content does not
    // matter.
    for (int i = 0; i < 5; ++i) {
        big.push_back(MakeTexture(TextureFormat::DXT1, 1024, 1024,
                                  std::vector<std::uint8_t>(1024 * 1024 / 2),
                                  "big" + std::to_string(i)));
    }
    EXPECT_THROW(combiner.CombineTextures(big, &places, 0, false), Vorn::InvalidOperationException);
}

TEST(CompressedBlocks, TwiddledOffsetsFollowTheMortonOrder) {
    BlockLayout fourBits{4, 8, true}, twoBits{4, 4, true};
    struct Case {
        int x, y;
        // The offset is the block's Morton index times its bytes. x = 32 is block 8, whose bit 3
        // moves to bit 6, so 64 * 8 = 512; y = 32 moves to bit 7, so 128 * 8 = 1024. With 4-byte
        // blocks both are halved.
        std::size_t four, two;
    } cases[] = {
        {0, 0, 0, 0},       {4, 0, 8, 4},                       // the next block along x
        {0, 4, 16, 8},                                          // then along y
        {4, 4, 24, 12},     {8, 0, 32, 16}, {32, 0, 512, 256},  // a 32-pixel square further on
        {0, 32, 1024, 512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompressedBlocks::TwiddledOffset(fourBits, c.x, c.y), c.four)
            << c.x << "," << c.y;
        EXPECT_EQ(CompressedBlocks::TwiddledOffset(twoBits, c.x, c.y), c.two) << c.x << "," << c.y;
    }
    // Each call below breaks one rule: x = 16 is not a multiple of the 32-pixel edge, 24 is no
    // power of two, and x = 64 is aligned but starts beyond the 64-pixel atlas.
    std::vector<std::uint8_t> atlas(64 * 64 / 2), source(32 * 32 / 2, 1);
    EXPECT_THROW(CompressedBlocks::CopyTwiddled(fourBits, source, 32, atlas, 64, 16, 0),
                 Vorn::ArgumentException)
        << "not aligned to its size";
    EXPECT_THROW(CompressedBlocks::CopyTwiddled(fourBits, source, 24, atlas, 64, 0, 0),
                 Vorn::ArgumentException)
        << "not a power of two";
    EXPECT_THROW(CompressedBlocks::CopyTwiddled(fourBits, source, 32, atlas, 64, 64, 0),
                 Vorn::ArgumentOutOfRangeException);
}
