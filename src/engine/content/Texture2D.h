#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"

namespace Engine {

// Pixel formats. The numbers are those stored in raw texture files (.vtex).
enum class TextureFormat : std::int32_t {
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ETC2_RGB = 45,
    ETC2_RGBA8 = 47,
    ASTC_RGB_4x4 = 48,
    ASTC_RGB_5x5 = 49,
    ASTC_RGB_8x8 = 51,
    ASTC_RGBA_4x4 = 54,
    ASTC_RGBA_5x5 = 55,
    ASTC_RGBA_8x8 = 57,
};

const char* ToString(TextureFormat format);
// False for numbers that name no format above.
bool IsKnownTextureFormat(std::int32_t value);
bool IsCompressed(TextureFormat format);
// Bytes of one mip level of `width` x `height` pixels (whole blocks for
// compressed formats).
std::size_t TextureLevelSize(TextureFormat format, int width, int height);
// Bytes of a chain of `mipCount` levels starting at `width` x `height`.
std::size_t TextureDataSize(TextureFormat format, int width, int height, int mipCount);

// Base of textures: a size. Main thread only.
class Texture : public Object {
public:
    int width() const { return _width; }
    int height() const { return _height; }
    std::string TypeName() const override { return "Texture"; }

protected:
    Texture(int width, int height) : _width(width), _height(height) {}
    int _width;
    int _height;
};

// A texture with its pixel data: decoded from PNG or read from a raw texture
// file, or made by code (the texture combiner builds atlases this way). The
// data stays readable on the CPU until Apply(..., makeNoLongerReadable = true).
// Main thread only.
class Texture2D : public Texture {
public:
    using BaseType = Texture;
    static constexpr int MAX_SIZE = 16384;

    // A texture with zeroed data; a mip chain goes down to 1x1. Raises
    // ArgumentException for a size outside 1..MAX_SIZE.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = true, bool linear = false);
    // Takes pixel data as it is; the size must match the format and mip count.
    Texture2D(int width, int height, TextureFormat format, int mipCount,
              std::vector<std::uint8_t> data, bool linear = false);

    TextureFormat format() const { return _format; }
    int mipmapCount() const { return _mipCount; }
    bool isReadable() const { return _readable; }
    bool linear() const { return _linear; }
    // How many times Apply has run (what a renderer would upload).
    int updateCount() const { return _updateCount; }
    // The data the device holds, readable on the CPU or not: what the
    // headless renderer (and a test of what was uploaded) reads.
    std::span<const std::uint8_t> deviceData() const { return _data; }

    // Raises InvalidOperationException "Texture '<name>' is not readable..." once
    // the data has left the CPU.
    std::span<const std::uint8_t> GetRawTextureData() const;
    // Replaces the data; raises ArgumentException when the size does not match.
    void LoadRawTextureData(std::span<const std::uint8_t> data);
    // Decodes a PNG (or JPEG, TGA, BMP) into this texture, which becomes RGBA32
    // without mips. False when the bytes are no image; the texture is unchanged then.
    bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // Takes the size, format and data of `newVersion` (its file read again by a
    // live reload), so every holder of this texture sees the new picture; the
    // renderer uploads it as after Apply.
    void ReplaceContent(Texture2D&& newVersion);

    // Pixel access for RGBA32 and RGB24 textures (level 0); (0, 0) is the
    // bottom-left pixel, as PNGs are stored top row first.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);

    std::string TypeName() const override { return "Texture2D"; }

private:
    void CheckReadable() const;
    std::size_t PixelOffset(int x, int y) const;

    TextureFormat _format;
    int _mipCount;
    bool _linear;
    bool _readable = true;
    int _updateCount = 0;
    std::vector<std::uint8_t> _data;
};

// A decoded image as the loader thread makes it: RGBA32, bottom row first (the
// order textures keep their rows in).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes PNG (and the other formats stb_image reads) into RGBA32. Raises
// FormatException "<what>: ..." for bytes that are no image or an image larger
// than Texture2D::MAX_SIZE. Any thread.
DecodedImage DecodeImage(std::span<const std::uint8_t> bytes, const std::string& what);

// A raw texture file (.vtex) as read: format, size, mips and data, checked
// against each other. Raises FormatException "<what>: ...". Any thread.
struct RawTextureFile {
    TextureFormat format = TextureFormat::RGBA32;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    std::vector<std::uint8_t> data;

    static RawTextureFile Parse(std::span<const std::uint8_t> bytes, const std::string& what);
    std::vector<std::uint8_t> Serialize() const;
};

}  // namespace Engine
