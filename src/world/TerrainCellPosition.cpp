#include "world/TerrainCellPosition.h"

#include <cmath>

namespace TerrainEditor {

namespace {

std::int16_t Low16Bits(float value) {
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the low 16 bits of the truncated value exactly, for every
    // magnitude a float can hold, without an out-of-range conversion.
    double low = std::fmod(std::trunc(static_cast<double>(value)), 65536.0);
    if (low < 0)
        low += 65536.0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low));
}

}  // namespace

std::int32_t TerrainCellPosition::GetHashCode(std::int16_t x, std::int16_t y) {
    // y enters as its 16 bits: sign-extended, a negative y would cover x.
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) << 16) |
        static_cast<std::uint16_t>(y));
}

std::int32_t TerrainCellPosition::GetHashCode(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) |
                                     static_cast<std::uint32_t>(y));
}

TerrainCellPosition TerrainCellPosition::FromVector2(float vx, float vy) {
    return TerrainCellPosition(Low16Bits(vx), Low16Bits(vy));
}

}  // namespace TerrainEditor
