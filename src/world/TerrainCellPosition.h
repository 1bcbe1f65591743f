#pragma once

#include <cstddef>
#include <cstdint>

namespace TerrainEditor {

// A world-map cell's coordinates, and the packed 32-bit value that keys the cell's
// row: x in the high half, y's 16 bits in the low half. Also the equality
// comparer (and hasher) of positions for unordered containers. Any thread.
struct TerrainCellPosition {
    std::int16_t x = 0;
    std::int16_t y = 0;

    constexpr TerrainCellPosition() = default;
    constexpr TerrainCellPosition(std::int16_t x_, std::int16_t y_) : x(x_), y(y_) {}

    std::int16_t X() const { return x; }
    std::int16_t Y() const { return y; }
    // x * 65536 + y for y >= 0; every position has its own value.
    std::int32_t PositionValue() const { return GetHashCode(x, y); }

    bool Equals(const TerrainCellPosition& a, const TerrainCellPosition& b) const {
        return a.x == b.x && a.y == b.y;
    }
    std::int32_t GetHashCode(const TerrainCellPosition& p) const { return p.PositionValue(); }
    // The packing of PositionValue().
    static std::int32_t GetHashCode(std::int16_t x, std::int16_t y);
    // (x << 16) | y at full width: a hash of any two numbers, not a packing.
    static std::int32_t GetHashCode(std::int32_t x, std::int32_t y);

    bool operator==(const TerrainCellPosition& other) const = default;
    std::size_t operator()(const TerrainCellPosition& p) const {
        return static_cast<std::uint32_t>(p.PositionValue());
    }
    bool operator()(const TerrainCellPosition& a, const TerrainCellPosition& b) const {
        return Equals(a, b);
    }

    // To a 2D vector type with float fields x and y.
    template <typename Vector2>
    Vector2 ToVector2() const {
        return Vector2{static_cast<float>(x), static_cast<float>(y)};
    }
    // Each coordinate truncated toward zero and cut to its low 16 bits; NaN and the
    // infinities give 0.
    static TerrainCellPosition FromVector2(float vx, float vy);
    template <typename Vector2>
    static TerrainCellPosition FromVector2(const Vector2& v) {
        return FromVector2(v.x, v.y);
    }
};

static_assert(sizeof(TerrainCellPosition) == 4);

}  // namespace TerrainEditor
