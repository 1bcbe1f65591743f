/*
 * Turns layer values into fixed names, one switch per enum, each returning string literals that
 * stay valid for the whole program and need no freeing.
 */
#include "world/TerrainEnums.h"

namespace TerrainEditor {

const char* ToString(TerrainLayer layer) {
    switch (layer) {
        case TerrainLayer::Ground:
            return "Ground";
        case TerrainLayer::Building:
            return "Building";
        case TerrainLayer::Attachment:
            return "Attachment";
        case TerrainLayer::Effect:
            return "Effect";
        case TerrainLayer::Data:
            return "Data";
    }
    // Reached when the value matches no enumerator, such as 7 cast to TerrainLayer, so a caller
    // never gets a null pointer.
    return "?";
}

const char* ToString(TerrainBuildingLayer layer) {
    switch (layer) {
        case TerrainBuildingLayer::EmptyGround:
            return "EmptyGround";
        case TerrainBuildingLayer::Mountain:
            return "Mountain";
        case TerrainBuildingLayer::River:
            return "River";
        case TerrainBuildingLayer::Resources:
            return "Resources";
        case TerrainBuildingLayer::NpcBuilding:
            return "NpcBuilding";
        case TerrainBuildingLayer::AncientBuilding:
            return "AncientBuilding";
    }
    return "?";
}

}  // namespace TerrainEditor
