#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Color.h"

namespace Engine {

// An 8-bit RGBA picture in memory, top row first (the order PNG files keep):
// what the rasteriser draws into and what screenshots write. Main thread only.
class Bitmap {
public:
    Bitmap() = default;
    // Raises ArgumentOutOfRangeException for a size outside 1..16384.
    Bitmap(int width, int height, Color fill = Color::clear());

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _pixels.empty(); }
    std::vector<std::uint8_t>& pixels() { return _pixels; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    // (x, y) from the top-left corner; points outside read as clear.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    void Fill(Color color);

    // Raises IOException when the file cannot be written.
    void WritePng(const std::string& path) const;
    std::vector<std::uint8_t> EncodePng() const;
    // Raises FileNotFoundException, or FormatException for bytes that are no image.
    static Bitmap ReadPng(const std::string& path);
    static Bitmap DecodePng(const std::vector<std::uint8_t>& bytes, const std::string& what);

    // How two pictures of the same size differ: the largest difference of one
    // channel (0..255) and the number of pixels that differ by more than the
    // tolerance in any channel. Pictures of different sizes differ everywhere.
    struct Difference {
        int maxChannelDifference = 0;
        std::int64_t pixelsOverTolerance = 0;
        bool sameSize = true;
    };
    static Difference Compare(const Bitmap& a, const Bitmap& b, int channelTolerance);
    // A picture of where `a` and `b` differ (red where over the tolerance).
    static Bitmap DifferenceImage(const Bitmap& a, const Bitmap& b, int channelTolerance);

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

}  // namespace Engine
