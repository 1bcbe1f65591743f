/*
 * Holds RGBA pictures as one packed byte array and reads, writes and compares them. Float colors
 * pass through ToByte on the way in and are divided by 255 on the way out. PNG work goes through
 * stb, with files read whole and then decoded by the same path as bytes in memory. Compare works
 * on the raw bytes and gives numbers, while DifferenceImage goes through GetPixel and gives a
 * picture to look at.
 */
#include "engine/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/Exceptions.h"

namespace Engine {

namespace {

// At this limit on both sides the pixels take 16384 * 16384 * 4 = 2^30 bytes, and a row's byte
// count still fits an int.
constexpr int MAX_SIDE = 16384;

// Clamps first, so values outside 0..1 cannot wrap around in the byte, then rounds to the nearest
// step: 0.5 gives 127.5, stored as 128.
std::uint8_t ToByte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Bitmap::Bitmap(int width, int height, Color fill) : _width(width), _height(height) {
    if (width <= 0 || width > MAX_SIDE) throw Vorn::ArgumentOutOfRangeException("width");
    if (height <= 0 || height > MAX_SIDE) throw Vorn::ArgumentOutOfRangeException("height");
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    Fill(fill);
}

Color Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::clear();
    // Rows follow each other without padding, four bytes a pixel: in a picture 10 wide, (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::SetPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4];
    p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b), p[3] = ToByte(color.a);
}

void Bitmap::Fill(Color color) {
    std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    for (std::size_t i = 0; i < _pixels.size(); i += 4) std::copy(rgba, rgba + 4, &_pixels[i]);
}

void Bitmap::WritePng(const std::string& path) const {
    // The last argument is the row stride in bytes, equal to the row's length because rows are
    // packed.
    if (empty() || !stbi_write_png(path.c_str(), _width, _height, 4, _pixels.data(), _width * 4)) {
        throw Vorn::IOException("Could not write the picture '" + path + "'.");
    }
}

std::vector<std::uint8_t> Bitmap::EncodePng() const {
    std::vector<std::uint8_t> bytes;
    if (empty()) return bytes;
    // stb may hand over the encoded data in several pieces, so each call appends to the vector
    // passed as context. The lambda captures nothing, which lets it convert to the C function
    // pointer stb takes.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* begin = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    // A failed encoding drops any partial output, so callers see an empty vector, the same as for
    // an empty picture.
    if (!stbi_write_png_to_func(append, &bytes, _width, _height, 4, _pixels.data(), _width * 4)) bytes.clear();
    return bytes;
}

Bitmap Bitmap::ReadPng(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Vorn::FileNotFoundException("Could not find file '" + path + "'.");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodePng(bytes, path);
}

Bitmap Bitmap::DecodePng(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB images to RGBA; channels only receives
    // the file's own count. The unique_ptr frees stb's buffer on the throw below too.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4), &stbi_image_free);
    // Checking the size here makes an oversized image fail as a FormatException naming its source,
    // before the constructor would raise its own range error.
    if (!decoded || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
        throw Vorn::FormatException("'" + what + "' is not a picture.");
    }
    Bitmap bitmap(width, height);
    std::copy(decoded.get(), decoded.get() + bitmap._pixels.size(), bitmap._pixels.begin());
    return bitmap;
}

Bitmap::Difference Bitmap::Compare(const Bitmap& a, const Bitmap& b, int channelTolerance) {
    Difference difference;
    if (a._width != b._width || a._height != b._height) {
        difference.sameSize = false;
        difference.maxChannelDifference = 255;
        // Counts the larger area as differing: 10x10 against 20x5 gives 100.
        difference.pixelsOverTolerance = std::max<std::int64_t>(std::int64_t{a._width} * a._height, std::int64_t{b._width} * b._height);
        return difference;
    }
    for (std::size_t i = 0; i < a._pixels.size(); i += 4) {
        int worst = 0;
        // The bytes are promoted to int before subtracting, so the difference can go negative and
        // abs is right. A pixel counts once, by its worst channel.
        for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a._pixels[i + c] - b._pixels[i + c]));
        difference.maxChannelDifference = std::max(difference.maxChannelDifference, worst);
        if (worst > channelTolerance) ++difference.pixelsOverTolerance;
    }
    return difference;
}

Bitmap Bitmap::DifferenceImage(const Bitmap& a, const Bitmap& b, int channelTolerance) {
    // Covers both pictures, and is at least 1x1 so that two empty ones still pass the
    // constructor's size check. Where one picture ends, GetPixel supplies clear for it.
    int width = std::max(1, std::max(a._width, b._width));
    int height = std::max(1, std::max(a._height, b._height));
    Bitmap out(width, height, Color::black());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color ca = a.GetPixel(x, y), cb = b.GetPixel(x, y);
            float worst = std::max({std::abs(ca.r - cb.r), std::abs(ca.g - cb.g), std::abs(ca.b - cb.b), std::abs(ca.a - cb.a)});
            if (worst * 255.0f > static_cast<float>(channelTolerance)) {
                out.SetPixel(x, y, Color::red());
            } else {
                // The expected picture, dimmed, for orientation.
                out.SetPixel(x, y, {ca.r * 0.3f, ca.g * 0.3f, ca.b * 0.3f, 1});
            }
        }
    }
    return out;
}

}  // namespace Engine
