#pragma once

#include <cstdint>
#include <random>

namespace Engine {

// The engine's shared random stream. Seeded with InitState, the same seed
// gives the same values, so a run under the virtual clock repeats exactly.
// Main thread only.
class Random {
public:
    static void InitState(std::uint32_t seed) { Engine().seed(seed); }
    // A value in [0, 1].
    static float value() { return Range(0.0f, 1.0f); }
    // A value in [min, max] (either order).
    static float Range(float min, float max);
    // A value in [min, max) (min when the range is empty).
    static int Range(int min, int max);

private:
    static std::mt19937& Engine();
};

}  // namespace Engine
