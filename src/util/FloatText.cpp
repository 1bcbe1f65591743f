/*
 * Turns a float into text, with fixed words for NaN and the infinities.
 */
#include "util/FloatText.h"

#include <charconv>
#include <cmath>

namespace Vorn {

std::string FloatText(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so the end comes from result.ptr.
    return std::string(text, result.ptr);
}

}  // namespace Vorn
