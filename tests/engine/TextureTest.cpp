// Textures made by code, raw texture files and their checks.

#include <gtest/gtest.h>

#include "../support/ContentFixture.h"
#include "base/Exceptions.h"
#include "engine/content/Texture2D.h"

using namespace Engine;

// Plain formats take bytes per pixel, such as 3 * 3 * 3 = 27 for RGB24 without row padding. Block
// formats round up to whole blocks: a 2x2 DXT1 texture still takes one block of 8 bytes, and 10x6
// in 5x5 blocks takes 2 by 2 blocks of 16 bytes.
TEST(Texture2D, LevelSizesFollowTheFormatsBlocks) {
    struct Case {
        TextureFormat format;
        int width, height, mips;
        std::size_t size;
    };
    const Case cases[] = {
        {TextureFormat::RGBA32, 4, 2, 1, 32},
        {TextureFormat::RGB24, 3, 3, 1, 27},
        {TextureFormat::RGBA32, 4, 4, 3, 64 + 16 + 4},
        {TextureFormat::DXT1, 256, 128, 1, 16384},
        {TextureFormat::DXT5, 8, 8, 1, 64},
        {TextureFormat::DXT1, 2, 2, 1, 8},
        {TextureFormat::PVRTC_RGBA2, 16, 16, 1, 64},
        {TextureFormat::ASTC_RGBA_5x5, 10, 6, 1, 2 * 2 * 16},
        {TextureFormat::ASTC_RGB_8x8, 16, 16, 1, 64},
        {TextureFormat::ETC2_RGBA8, 4, 4, 1, 16},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(ToString(row.format)) + " " + std::to_string(row.width) + "x" +
                     std::to_string(row.height));
        EXPECT_EQ(TextureDataSize(row.format, row.width, row.height, row.mips), row.size);
    }
}

TEST(Texture2D, ATextureMadeByCodeHasItsSizeFormatAndData) {
    // A 4x4 texture has levels of 4, 2 and 1 pixels, hence three.
    Texture2D texture(4, 4, TextureFormat::RGBA32, true);
    EXPECT_EQ(texture.mipmapCount(), 3);
    texture.SetPixel(0, 0, Color::red());
    texture.SetPixel(1, 0, Color::red());
    texture.SetPixel(0, 1, Color::red());
    texture.SetPixel(1, 1, Color::red());
    texture.Apply();
    auto data = texture.GetRawTextureData();
    // The first level takes 4 * 4 * 4 = 64 bytes, so byte 64 is the red of the second level's
    // first pixel. The four pixels it covers are all red, so their average is 255.
    EXPECT_EQ(data[64], 255) << "the second level is filtered from the first";
    EXPECT_EQ(texture.GetPixel(0, 0), Color::red());
    // The second argument gives up the readable copy, so reading the raw data throws from here on.
    texture.Apply(false, true);
    EXPECT_FALSE(texture.isReadable());
    try {
        texture.GetRawTextureData();
        ADD_FAILURE();
    } catch (const Vorn::InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("is not readable"), std::string::npos);
    }
    EXPECT_THROW(Texture2D(0, 4), Vorn::ArgumentException);
    EXPECT_THROW(Texture2D(Texture2D::MAX_SIZE + 1, 4), Vorn::ArgumentException);

    Texture2D compressed(8, 8, TextureFormat::DXT1, false);
    // An 8x8 DXT1 texture has four blocks of 8 bytes, 32 in all, so 16 bytes are too few.
    std::vector<std::uint8_t> short_(16);
    EXPECT_THROW(compressed.LoadRawTextureData(short_), Vorn::ArgumentException);
    std::vector<std::uint8_t> exact(32, 7);
    compressed.LoadRawTextureData(exact);
    EXPECT_EQ(compressed.GetRawTextureData()[31], 7);
}

TEST(Texture2D, LoadImageTakesAPngAndRefusesOtherBytes) {
    Texture2D texture(2, 2);
    auto png = VornTest::Png(3, 5, {10, 20, 30, 255});
    // The image replaces the texture's size of 2x2 with its own.
    EXPECT_TRUE(texture.LoadImage(png));
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 5);
    EXPECT_EQ(texture.format(), TextureFormat::RGBA32);
    std::vector<std::uint8_t> junk{1, 2, 3};
    // Bytes that aren't an image give false, not an exception, and the texture keeps what it had.
    EXPECT_FALSE(texture.LoadImage(junk));
    EXPECT_EQ(texture.width(), 3) << "unchanged";
}

TEST(RawTextureFile, RoundTripsAndRefusesInconsistentFiles) {
    auto bytes = VornTest::RawTexture(8, 4, TextureFormat::DXT5, 2);
    auto file = RawTextureFile::Parse(bytes, "t.vtex");
    EXPECT_EQ(file.format, TextureFormat::DXT5);
    EXPECT_EQ(file.width, 8);
    EXPECT_EQ(file.mipCount, 2);
    EXPECT_EQ(file.Serialize(), bytes);

    // Returns a copy with one 32-bit header field overwritten, lowest byte first, so each case
    // breaks a single field and the original stays intact.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return copy;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    auto truncated = bytes;
    truncated.pop_back();
    auto longer = bytes;
    longer.push_back(0);
    // The valid file holds 48 data bytes: 32 for 8x4 in DXT5 and 16 for the 4x2 level. An 8x4
    // texture has at most four levels, so five are refused. A declared size of 12 is checked
    // against what the format needs, not just against the bytes present.
    const Case cases[] = {
        {"short header", {bytes.begin(), bytes.begin() + 20}, "it is shorter than its header"},
        {"wrong magic", patched(0, 0x58455456u + 1), "it does not start with VTEX"},
        {"wrong version", patched(4, 2), "version 2 is not 1"},
        {"unknown format", patched(8, 99), "format 99 is unknown"},
        {"zero width", patched(12, 0), "size 0x4 is out of range"},
        {"huge height", patched(16, 1u << 20), "size 8x1048576 is out of range"},
        {"too many mips", patched(20, 5), "mip count 5 is out of range"},
        {"declared size wrong", patched(28, 12),
         "it declares 12 data bytes where DXT5 8x4 needs 48"},
        {"data cut short", truncated, "it holds 47 data bytes, 48 declared"},
        {"data too long", longer, "it holds 49 data bytes, 48 declared"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            RawTextureFile::Parse(row.bytes, "t.vtex");
            ADD_FAILURE() << "parsed";
        } catch (const Vorn::FormatException& e) {
            // The whole text is compared, including the file name passed to Parse, so a change of
            // wording has to be made here too.
            EXPECT_EQ(std::string(e.what()), "t.vtex: not a raw texture file: " + row.error + ".");
        }
    }
}
