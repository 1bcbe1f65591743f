#pragma once

#include <string>

// Text of a float as the scripts and overlays show it: the shortest digits that
// read back as the same value ("60", "0.3"), "NaN", "Infinity", "-Infinity".
// Any thread.
namespace Vorn {

std::string FloatText(float value);

}  // namespace Vorn
