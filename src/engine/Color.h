/*
 * Holds a colour as four floats, opaque black by default, with a few ready-made values and a
 * comparison that is exact, without a tolerance.
 */
#pragma once

namespace Engine {

// An RGBA colour with components in 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    bool operator==(const Color&) const = default;
};

}  // namespace Engine
