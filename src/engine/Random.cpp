/*
 * Draws floats and ints from one shared generator, which starts from a fixed seed on first use.
 */
#include "engine/Random.h"

#include <algorithm>

namespace Engine {

std::mt19937& Random::Engine() {
    static std::mt19937 engine(0x5eed);
    return engine;
}

float Random::Range(float min, float max) {
    if (min > max)
        std::swap(min, max);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    return min + (max - min) * distribution(Engine());
}

int Random::Range(int min, int max) {
    if (max <= min)
        return min;
    // The distribution includes both ends, so Range(0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int> distribution(min, max - 1);
    return distribution(Engine());
}

}  // namespace Engine
