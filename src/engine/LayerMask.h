#pragma once

#include <string>

namespace Engine {

// The names of the 32 layers a scene object can be on: the built-in ones
// ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5)
// and those a project names for itself (8 to 31) at start-up. Main thread only.
class LayerMask {
public:
    static constexpr int LAYER_COUNT = 32;
    static constexpr int FIRST_USER_LAYER = 8;

    // The layer of that name, or -1 when no layer has it.
    static int NameToLayer(const std::string& layerName);
    // The name of a layer; empty for one without a name or out of range.
    static std::string LayerToName(int layer);
    // Names one of the project's layers (an empty name unnames it). Raises
    // ArgumentOutOfRangeException for a built-in or out-of-range layer, and
    // ArgumentException for a name another layer has.
    static void SetLayerName(int layer, const std::string& layerName);
    // Forgets the project's names (tests; a new start of the game).
    static void ResetUserLayers();
};

}  // namespace Engine
