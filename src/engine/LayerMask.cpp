/*
 * Keeps one process-wide table of layer names, where an empty string marks an unnamed layer;
 * lookups scan it in order, and SetLayerName uses NameToLayer to keep names unique.
 */
#include "engine/LayerMask.h"

#include <array>

#include "base/Exceptions.h"

namespace Engine {

namespace {

using Names = std::array<std::string, LayerMask::LAYER_COUNT>;

Names BuiltInNames() {
    Names names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

Names& LayerNames() {
    static Names names = BuiltInNames();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(const std::string& layerName) {
    // Unnamed layers hold empty strings, so without this check an empty name would match layer 3.
    if (layerName.empty())
        return -1;
    const Names& names = LayerNames();
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        if (names[static_cast<std::size_t>(layer)] == layerName)
            return layer;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT)
        return {};
    return LayerNames()[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, const std::string& layerName) {
    // Layers 3, 6 and 7 have no name but are refused as well.
    if (layer < FIRST_USER_LAYER || layer >= LAYER_COUNT)
        throw Vorn::ArgumentOutOfRangeException("layer");
    // An empty name yields -1 here, so unnaming passes; so does giving a layer the name it already
    // has.
    int holder = NameToLayer(layerName);
    if (holder >= 0 && holder != layer) {
        throw Vorn::ArgumentException(
            "The layer name '" + layerName + "' is taken by layer " + std::to_string(holder) + ".",
            "layerName");
    }
    LayerNames()[static_cast<std::size_t>(layer)] = layerName;
}

void LayerMask::ResetUserLayers() {
    LayerNames() = BuiltInNames();
}

}  // namespace Engine
