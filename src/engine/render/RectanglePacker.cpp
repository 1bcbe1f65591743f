/*
 * Collects rectangles and places them all in one call to stb_rect_pack. Insert only records sizes;
 * Pack computes positions from scratch, and the results are valid for the rectangles inserted up
 * to then. Padding is added to the sizes given to the library and is absent from the reported
 * ones.
 */
#include "engine/render/RectanglePacker.h"

#include <algorithm>

#include "base/Exceptions.h"

// Debian's libstb carries the implementation; the header alone declares it.
#include <stb_rect_pack.h>

namespace Engine {

RectanglePacker::RectanglePacker(int width, int height, int padding)
    : _width(width), _height(height), _padding(padding) {
    if (width < 1)
        throw Vorn::ArgumentOutOfRangeException("width");
    if (height < 1)
        throw Vorn::ArgumentOutOfRangeException("height");
    if (padding < 0)
        throw Vorn::ArgumentOutOfRangeException("padding");
}

void RectanglePacker::Insert(int width, int height, int id) {
    if (width < 1)
        throw Vorn::ArgumentOutOfRangeException("width");
    if (height < 1)
        throw Vorn::ArgumentOutOfRangeException("height");
    _inserted.push_back({0, 0, width, height, id});
}

bool RectanglePacker::Pack() {
    // Only the results are cleared. The inserted rectangles stay, so a later Pack places old and
    // new ones together and may move the old.
    _packed.clear();
    _packedWidth = _packedHeight = 0;
    if (_inserted.empty())
        return true;

    // The padding goes to the right and top of every rectangle; the area grows
    // by one padding so that rectangles touching its far edges still fit.
    std::vector<stbrp_rect> rects(_inserted.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The library gets the index instead of the caller's id, so duplicate ids still lead back
        // to the right rectangle.
        rects[i].id = static_cast<int>(i);
        rects[i].w = _inserted[i].width + _padding;
        rects[i].h = _inserted[i].height + _padding;
    }
    // Example: two rectangles 10 wide with padding 2 in a width of 22 become 12 each in an area of
    // 24, and fit side by side at x 0 and 12.
    int areaWidth = _width + _padding;
    int areaHeight = _height + _padding;
    // One node per unit of width lets the packer work without rounding widths up.
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(areaWidth));
    stbrp_context context;
    stbrp_init_target(&context, areaWidth, areaHeight, nodes.data(),
                      static_cast<int>(nodes.size()));
    bool all = stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;

    for (const stbrp_rect& rect : rects) {
        if (!rect.was_packed)
            continue;
        // Starts from the inserted entry, which brings back the caller's id and the size without
        // padding.
        PackedRect placed = _inserted[static_cast<std::size_t>(rect.id)];
        placed.x = rect.x;
        placed.y = rect.y;
        // The extent leaves out the padding: in the example above it is 12 + 10 = 22, within the
        // requested width.
        _packedWidth = std::max(_packedWidth, placed.x + placed.width);
        _packedHeight = std::max(_packedHeight, placed.y + placed.height);
        _packed.push_back(placed);
    }
    return all;
}

PackedRect RectanglePacker::GetPacked(int index) const {
    if (index < 0 || index >= packedCount())
        throw Vorn::IndexOutOfRangeException();
    return _packed[static_cast<std::size_t>(index)];
}

}  // namespace Engine
