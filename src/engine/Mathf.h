#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

// The scalar helpers game code leans on, with the engine's usual meanings
// (SmoothStep eases at both ends; MoveTowards never overshoots). Any thread.
struct Mathf {
    static constexpr float PI = std::numbers::pi_v<float>;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = 1.17549435e-38f;

    static float Clamp(float value, float min, float max) { return std::clamp(value, min, max); }
    static int Clamp(int value, int min, int max) { return std::clamp(value, min, max); }
    static float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // From `from` to `to` with zero slope at both ends of t in 0..1.
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta)
            return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) <
               std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
    }
    static int CeilToInt(float value) { return static_cast<int>(std::ceil(value)); }
    static int FloorToInt(float value) { return static_cast<int>(std::floor(value)); }
    static int RoundToInt(float value) { return static_cast<int>(std::lround(value)); }
};

}  // namespace Engine
