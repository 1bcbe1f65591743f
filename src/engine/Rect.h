#pragma once

#include "engine/Vector2.h"

namespace Engine {

// An axis-aligned rectangle: position of its minimum corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    Vector2 size() const { return {width, height}; }
    Vector2 position() const { return {x, y}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    bool Overlaps(const Rect& o) const {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }

    bool operator==(const Rect&) const = default;
};

// A rectangle of whole pixels: position of its minimum corner and its size.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;

    int xMax() const { return x + width; }
    int yMax() const { return y + height; }

    bool operator==(const RectInt&) const = default;
};

}  // namespace Engine
