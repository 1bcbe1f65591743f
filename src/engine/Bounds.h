/*
 * Keeps a box as centre and half-size, derives its corners from them on request, and turns corners
 * back into that form in SetMinMax, which Encapsulate uses to grow the box.
 */
#pragma once

#include <algorithm>

#include "engine/Vector3.h"

namespace Engine {

// An axis-aligned box in world space: a centre and half its size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    void SetSize(Vector3 size) { extents = size * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max) {
        extents = (max - min) * 0.5f;
        // Uses the new extents, so they must be set first: min 2 and max 6 give extents 2, then
        // center 4.
        center = min + extents;
    }
    void Encapsulate(Vector3 point) {
        Vector3 lo = min(), hi = max();
        SetMinMax({std::min(lo.x, point.x), std::min(lo.y, point.y), std::min(lo.z, point.z)},
                  {std::max(hi.x, point.x), std::max(hi.y, point.y), std::max(hi.z, point.z)});
    }
    // Points on a face count as inside, so a box of zero size still contains its centre.
    bool Contains(Vector3 point) const {
        Vector3 lo = min(), hi = max();
        return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
               point.z >= lo.z && point.z <= hi.z;
    }

    bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

}  // namespace Engine
