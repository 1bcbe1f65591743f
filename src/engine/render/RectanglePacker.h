#pragma once

#include <vector>

namespace Engine {

struct PackedRect {
    int x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    bool operator==(const PackedRect&) const = default;
};

// Places rectangles in an area without overlap (stb_rect_pack's skyline
// packer, tallest first), keeping `padding` pixels free to the right of and
// above each one. Reports the placed rectangles in insertion order and the
// extent they cover. Main thread only.
class RectanglePacker {
public:
    // Raises ArgumentOutOfRangeException for a size below 1 or a negative padding.
    RectanglePacker(int width, int height, int padding = 0);

    int width() const { return _width; }
    int height() const { return _height; }
    int padding() const { return _padding; }

    // Raises ArgumentOutOfRangeException for a size below 1.
    void Insert(int width, int height, int id);
    // Places every inserted rectangle; false when some did not fit (those are
    // left out of the packed list).
    bool Pack();

    // The smallest width and height that hold every packed rectangle.
    int packedWidth() const { return _packedWidth; }
    int packedHeight() const { return _packedHeight; }
    int packedCount() const { return static_cast<int>(_packed.size()); }
    // Raises IndexOutOfRangeException outside 0..packedCount-1.
    PackedRect GetPacked(int index) const;
    const std::vector<PackedRect>& packed() const { return _packed; }

private:
    int _width;
    int _height;
    int _padding;
    std::vector<PackedRect> _inserted;
    std::vector<PackedRect> _packed;
    int _packedWidth = 0;
    int _packedHeight = 0;
};

}  // namespace Engine
