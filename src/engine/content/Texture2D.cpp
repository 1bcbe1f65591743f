/*
 * Holds texture pixels in one byte buffer, with the mip levels one after another from largest to
 * smallest, and converts image files and raw texture files to and from that form. The size
 * functions at the top define how long the buffer must be for a format, size and mip count, and
 * the constructors, the mip filter and the raw file parser all rely on them. Pixel edits change
 * the buffer only; Apply then rebuilds the smaller levels and raises _updateCount.
 */
#include "engine/content/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Exceptions.h"

#include <stb_image.h>

namespace Engine {

namespace {

// The smallest unit a format stores: a block of width x height pixels taking `bytes` bytes.
// Uncompressed formats are described as 1x1 blocks, so one size formula serves both kinds.
struct BlockLayout {
    int width;
    int height;
    int bytes;
};

// Every size calculation here starts from this table. A new format needs an entry here and in
// ToString, or it is refused as unknown.
BlockLayout Layout(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8:
            return {1, 1, 1};
        case TextureFormat::ARGB4444:
            return {1, 1, 2};
        case TextureFormat::RGB24:
            return {1, 1, 3};
        case TextureFormat::RGBA32:
            return {1, 1, 4};
        case TextureFormat::ARGB32:
            return {1, 1, 4};
        case TextureFormat::RGB565:
            return {1, 1, 2};
        case TextureFormat::DXT1:
        case TextureFormat::ETC_RGB4:
        case TextureFormat::ETC2_RGB:
        case TextureFormat::PVRTC_RGB4:
        case TextureFormat::PVRTC_RGBA4:
            return {4, 4, 8};
        case TextureFormat::DXT5:
        case TextureFormat::ETC2_RGBA8:
        case TextureFormat::ASTC_RGB_4x4:
        case TextureFormat::ASTC_RGBA_4x4:
            return {4, 4, 16};
        case TextureFormat::PVRTC_RGB2:
        case TextureFormat::PVRTC_RGBA2:
            return {8, 4, 8};
        case TextureFormat::ASTC_RGB_5x5:
        case TextureFormat::ASTC_RGBA_5x5:
            return {5, 5, 16};
        case TextureFormat::ASTC_RGB_8x8:
        case TextureFormat::ASTC_RGBA_8x8:
            return {8, 8, 16};
    }
    // Reached only by a value that is no listed enumerator, such as a number cast to the enum.
    throw Vorn::ArgumentException(
        "Unknown texture format " + std::to_string(static_cast<int>(format)) + ".", "format");
}

// Counts the levels down to 1x1, following the longer side: 256x64 gives 9, and 5x3 gives 3 (5, 2,
// 1).
int FullMipCount(int width, int height) {
    int count = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++count;
    return count;
}

void CheckSize(int width, int height) {
    if (width < 1 || height < 1 || width > Texture2D::MAX_SIZE || height > Texture2D::MAX_SIZE) {
        throw Vorn::ArgumentException("Texture size " + std::to_string(width) + "x" +
                                          std::to_string(height) + " is outside 1.." +
                                          std::to_string(Texture2D::MAX_SIZE) + ".",
                                      "width");
    }
}

// Little-endian whatever the machine's byte order. The caller must make sure that four bytes exist
// at `at`.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Eight four-byte fields: magic at 0, version 4, format 8, width 12, height 16, mip count 20,
// flags 24, data size 28. The pixel data follows directly.
constexpr std::size_t RAW_HEADER_SIZE = 32;

}  // namespace

const char* ToString(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8:
            return "Alpha8";
        case TextureFormat::ARGB4444:
            return "ARGB4444";
        case TextureFormat::RGB24:
            return "RGB24";
        case TextureFormat::RGBA32:
            return "RGBA32";
        case TextureFormat::ARGB32:
            return "ARGB32";
        case TextureFormat::RGB565:
            return "RGB565";
        case TextureFormat::DXT1:
            return "DXT1";
        case TextureFormat::DXT5:
            return "DXT5";
        case TextureFormat::PVRTC_RGB2:
            return "PVRTC_RGB2";
        case TextureFormat::PVRTC_RGBA2:
            return "PVRTC_RGBA2";
        case TextureFormat::PVRTC_RGB4:
            return "PVRTC_RGB4";
        case TextureFormat::PVRTC_RGBA4:
            return "PVRTC_RGBA4";
        case TextureFormat::ETC_RGB4:
            return "ETC_RGB4";
        case TextureFormat::ETC2_RGB:
            return "ETC2_RGB";
        case TextureFormat::ETC2_RGBA8:
            return "ETC2_RGBA8";
        case TextureFormat::ASTC_RGB_4x4:
            return "ASTC_RGB_4x4";
        case TextureFormat::ASTC_RGB_5x5:
            return "ASTC_RGB_5x5";
        case TextureFormat::ASTC_RGB_8x8:
            return "ASTC_RGB_8x8";
        case TextureFormat::ASTC_RGBA_4x4:
            return "ASTC_RGBA_4x4";
        case TextureFormat::ASTC_RGBA_5x5:
            return "ASTC_RGBA_5x5";
        case TextureFormat::ASTC_RGBA_8x8:
            return "ASTC_RGBA_8x8";
    }
    // IsKnownTextureFormat compares against this exact word, so the two must change together.
    return "Unknown";
}

// Lets a number read from a file be tested before it is used as a format, since Layout throws on
// an unknown one.
bool IsKnownTextureFormat(std::int32_t value) {
    return std::string_view(ToString(static_cast<TextureFormat>(value))) != "Unknown";
}

bool IsCompressed(TextureFormat format) {
    // Every block format in the table is at least 4 pixels wide, and the others are 1.
    return Layout(format).width > 1;
}

// Rounds up to whole blocks, because a partly covered block is stored in full. DXT1 at 5x5 takes
// 2x2 blocks of 8 bytes, so 32 bytes.
std::size_t TextureLevelSize(TextureFormat format, int width, int height) {
    BlockLayout layout = Layout(format);
    auto blocksX = static_cast<std::size_t>((width + layout.width - 1) / layout.width);
    auto blocksY = static_cast<std::size_t>((height + layout.height - 1) / layout.height);
    return blocksX * blocksY * static_cast<std::size_t>(layout.bytes);
}

// Each side halves, rounding down, and stops at 1. RGBA32 at 4x2 with 3 levels is 32 + 8 + 4 = 44
// bytes.
std::size_t TextureDataSize(TextureFormat format, int width, int height, int mipCount) {
    std::size_t total = 0;
    for (int level = 0; level < mipCount; ++level) {
        total += TextureLevelSize(format, width, height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return total;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture(width, height), _format(format), _linear(linear) {
    // Must come before the buffer is sized, so that an out-of-range size throws instead of driving
    // the allocation.
    CheckSize(width, height);
    _mipCount = mipChain ? FullMipCount(width, height) : 1;
    _data.assign(TextureDataSize(format, width, height, _mipCount), 0);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, int mipCount,
                     std::vector<std::uint8_t> data, bool linear)
    : Texture(width, height),
      _format(format),
      _mipCount(mipCount),
      _linear(linear),
      _data(std::move(data)) {
    CheckSize(width, height);
    if (mipCount < 1 || mipCount > FullMipCount(width, height))
        throw Vorn::ArgumentOutOfRangeException("mipCount");
    // The length must match exactly, since level offsets are computed from format and size and
    // never stored.
    if (_data.size() != TextureDataSize(format, width, height, mipCount)) {
        throw Vorn::ArgumentException(
            "The texture data has " + std::to_string(_data.size()) + " bytes, " +
                std::to_string(TextureDataSize(format, width, height, mipCount)) + " expected.",
            "data");
    }
}

// Guards the access to the pixels from outside; it throws once Apply or LoadImage has given up
// readability.
void Texture2D::CheckReadable() const {
    if (!_readable) {
        throw Vorn::InvalidOperationException(
            "Texture '" + name() +
            "' is not readable, the texture memory can not be accessed from scripts.");
    }
}

std::span<const std::uint8_t> Texture2D::GetRawTextureData() const {
    CheckReadable();
    return _data;
}

// Overwrites all mip levels at once. Size and format stay as they are, bytes beyond the buffer's
// length are ignored, and _updateCount does not move until Apply.
void Texture2D::LoadRawTextureData(std::span<const std::uint8_t> data) {
    CheckReadable();
    if (data.size() < _data.size()) {
        throw Vorn::ArgumentException(
            "LoadRawTextureData: not enough data provided (will result in overread).", "data");
    }
    std::memcpy(_data.data(), data.data(), _data.size());
}

// Decodes into a temporary first, so a file that is not an image returns false and leaves the
// texture as it was. On success the size, format and mip count are replaced as well, and any
// earlier mip chain is gone.
bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    DecodedImage image;
    try {
        image = DecodeImage(bytes, name());
    } catch (const Vorn::FormatException&) {
        return false;
    }
    _width = image.width;
    _height = image.height;
    _format = TextureFormat::RGBA32;
    _mipCount = 1;
    _data = std::move(image.pixels);
    _readable = !markNonReadable;
    ++_updateCount;
    return true;
}

// Changes this object in place, so whoever holds it sees the new content. The name is not taken
// over, and the update count goes on from its own value instead of copying the other's.
void Texture2D::ReplaceContent(Texture2D&& newVersion) {
    _width = newVersion._width;
    _height = newVersion._height;
    _format = newVersion._format;
    _mipCount = newVersion._mipCount;
    _linear = newVersion._linear;
    _readable = newVersion._readable;
    _data = std::move(newVersion._data);
    ++_updateCount;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    CheckReadable();
    // Block formats are left out because their bytes are not separate channel values that could be
    // averaged; their lower levels stay as they were loaded.
    if (updateMipmaps && _mipCount > 1 && !IsCompressed(_format)) {
        // A box filter down the chain, each level from the one above it.
        int bpp = Layout(_format).bytes;
        // `offset` is the start of the level being read and `next` the start of the one being
        // written. Levels must be done in order, since each reads the one just rebuilt.
        std::size_t offset = 0;
        int w = _width, h = _height;
        for (int level = 1; level < _mipCount; ++level) {
            std::size_t next = offset + TextureLevelSize(_format, w, h);
            int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            for (int y = 0; y < nh; ++y) {
                for (int x = 0; x < nw; ++x) {
                    for (int c = 0; c < bpp; ++c) {
                        int sum = 0, n = 0;
                        for (int dy = 0; dy < 2; ++dy) {
                            for (int dx = 0; dx < 2; ++dx) {
                                // Clamping repeats the last column or row when a side is already
                                // 1: going from 4x1 to 2x1, both dy steps read row 0. So n is 4
                                // for every pixel.
                                int sx = std::min(w - 1, 2 * x + dx),
                                    sy = std::min(h - 1, 2 * y + dy);
                                sum += _data[offset +
                                             (static_cast<std::size_t>(sy) * w + sx) * bpp + c];
                                ++n;
                            }
                        }
                        _data[next + (static_cast<std::size_t>(y) * nw + x) * bpp + c] =
                            static_cast<std::uint8_t>(sum / n);
                    }
                }
            }
            offset = next;
            w = nw;
            h = nh;
        }
    }
    ++_updateCount;
    // Comes last because the filter above still needs the pixels; from then on CheckReadable
    // throws, also for another Apply.
    if (makeNoLongerReadable)
        _readable = false;
}

// Byte position of a pixel in the largest level, which starts at 0. Coordinates outside the
// texture are moved to the nearest edge, so x = -3 reads column 0. Only the two formats with one
// byte per channel in r, g, b order are accepted.
std::size_t Texture2D::PixelOffset(int x, int y) const {
    if (_format != TextureFormat::RGBA32 && _format != TextureFormat::RGB24) {
        throw Vorn::InvalidOperationException(std::string("Unsupported texture format ") +
                                              Engine::ToString(_format) + " for pixel access.");
    }
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    return (static_cast<std::size_t>(y) * _width + x) * Layout(_format).bytes;
}

Color Texture2D::GetPixel(int x, int y) const {
    CheckReadable();
    std::size_t at = PixelOffset(x, y);
    // RGB24 stores no alpha, so it reads as fully opaque.
    Color color{_data[at] / 255.0f, _data[at + 1] / 255.0f, _data[at + 2] / 255.0f, 1.0f};
    if (_format == TextureFormat::RGBA32)
        color.a = _data[at + 3] / 255.0f;
    return color;
}

// Writes to the largest level only; the smaller levels and _updateCount follow when Apply is
// called.
void Texture2D::SetPixel(int x, int y, Color color) {
    CheckReadable();
    std::size_t at = PixelOffset(x, y);
    auto byte = [](float v) {
        // Clamps first, as a value outside 0..1 would not fit the byte. Adding 0.5 rounds to
        // nearest: 0.5 becomes 127.5 + 0.5 = 128.
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    _data[at] = byte(color.r);
    _data[at + 1] = byte(color.g);
    _data[at + 2] = byte(color.b);
    if (_format == TextureFormat::RGBA32)
        _data[at + 3] = byte(color.a);
}

// Gives four bytes per pixel with the bottom row first, whatever channels the file has. Each
// failure is a FormatException that begins with `what`.
DecodedImage DecodeImage(std::span<const std::uint8_t> bytes, const std::string& what) {
    // stb_image takes the length as an int, so a longer input could not be passed on.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw Vorn::FormatException(what + ": too large to be an image.");
    }
    int width = 0, height = 0, channels = 0;
    // The size is checked from the header before anything the size of the image is allocated.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) &&
        (width > Texture2D::MAX_SIZE || height > Texture2D::MAX_SIZE)) {
        throw Vorn::FormatException(what + ": the image is " + std::to_string(width) + "x" +
                                    std::to_string(height) + ", larger than " +
                                    std::to_string(Texture2D::MAX_SIZE) + ".");
    }
    // The last argument asks for four channels, so `channels` only reports what the file had.
    // Input whose header could not be read above also ends up here and fails with stb's reason.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (!pixels) {
        throw Vorn::FormatException(what + ": not a readable image (" + stbi_failure_reason() +
                                    ").");
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    std::size_t row = static_cast<std::size_t>(width) * 4;
    image.pixels.resize(row * static_cast<std::size_t>(height));
    // stb_image delivers the top row first, so rows are stored in reverse: with height 3, row 0
    // goes to row 2.
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(height - 1 - y) * row,
                    pixels + static_cast<std::size_t>(y) * row, row);
    }
    stbi_image_free(pixels);
    return image;
}

// Checks the header field by field and then the data length, so a returned file always has a size,
// mip count and data that agree. Each check relies on the ones before it.
RawTextureFile RawTextureFile::Parse(std::span<const std::uint8_t> bytes, const std::string& what) {
    // Builds the exception and returns it; the throw stays at each check.
    auto fail = [&](const std::string& why) {
        return Vorn::FormatException(what + ": not a raw texture file: " + why + ".");
    };
    // Must come first, as the reads below do not check bounds.
    if (bytes.size() < RAW_HEADER_SIZE)
        throw fail("it is shorter than its header");
    if (std::memcmp(bytes.data(), "VTEX", 4) != 0)
        throw fail("it does not start with VTEX");
    if (ReadU32(bytes, 4) != 1)
        throw fail("version " + std::to_string(ReadU32(bytes, 4)) + " is not 1");
    auto format = static_cast<std::int32_t>(ReadU32(bytes, 8));
    if (!IsKnownTextureFormat(format))
        throw fail("format " + std::to_string(format) + " is unknown");
    std::uint32_t width = ReadU32(bytes, 12), height = ReadU32(bytes, 16),
                  mips = ReadU32(bytes, 20);
    // The fields are unsigned, so a negative number in the file shows up as a huge one and fails
    // here. After this check the casts to int keep their value.
    if (width < 1 || height < 1 || width > Texture2D::MAX_SIZE || height > Texture2D::MAX_SIZE) {
        throw fail("size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is out of range");
    }
    if (mips < 1 || mips > static_cast<std::uint32_t>(
                               FullMipCount(static_cast<int>(width), static_cast<int>(height)))) {
        throw fail("mip count " + std::to_string(mips) + " is out of range");
    }
    RawTextureFile file;
    file.format = static_cast<TextureFormat>(format);
    file.width = static_cast<int>(width);
    file.height = static_cast<int>(height);
    file.mipCount = static_cast<int>(mips);
    std::size_t expected = TextureDataSize(file.format, file.width, file.height, file.mipCount);
    std::uint32_t dataSize = ReadU32(bytes, 28);
    // The declared size is compared with the computed one, then the actual length with the same
    // figure, so both a cut-off file and trailing bytes are refused.
    if (dataSize != expected) {
        throw fail("it declares " + std::to_string(dataSize) + " data bytes where " +
                   ToString(file.format) + " " + std::to_string(width) + "x" +
                   std::to_string(height) + " needs " + std::to_string(expected));
    }
    if (bytes.size() - RAW_HEADER_SIZE != expected) {
        throw fail("it holds " + std::to_string(bytes.size() - RAW_HEADER_SIZE) + " data bytes, " +
                   std::to_string(expected) + " declared");
    }
    file.data.assign(bytes.begin() + RAW_HEADER_SIZE, bytes.end());
    return file;
}

// Writes the fields in the order Parse reads them. Nothing is checked here: Parse accepts the
// result only if `data` has the length that the format, size and mip count call for.
std::vector<std::uint8_t> RawTextureFile::Serialize() const {
    std::vector<std::uint8_t> out{'V', 'T', 'E', 'X'};
    WriteU32(out, 1);
    WriteU32(out, static_cast<std::uint32_t>(format));
    WriteU32(out, static_cast<std::uint32_t>(width));
    WriteU32(out, static_cast<std::uint32_t>(height));
    WriteU32(out, static_cast<std::uint32_t>(mipCount));
    WriteU32(out, 0);  // flags, none defined
    WriteU32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace Engine
