#pragma once

// The world map's layers, land forms and resources. The numbers are those stored
// in map files and used by the game's scripts.
namespace TerrainEditor {

enum class TerrainLayer { Ground = 0, Building = 1, Attachment = 2, Effect = 3, Data = 4 };

enum class TerrainBuildingLayer {
    EmptyGround = 1,
    Mountain = 2,
    River = 3,
    Resources = 4,
    NpcBuilding = 5,
    AncientBuilding = 6,
};

enum class TerrainGroundLandForm { GrassLand = 0, Plain = 1, Desert = 2, ScorchedEarth = 3 };

enum class TerrainBuildingTType { None = 0, Mountain = 2, River = 3 };

enum class ResourceType { None = 0, Food = 1, Material = 2, Energy = 3 };

// The enumerator's name ("EmptyGround"), or its number when it has none.
const char* ToString(TerrainLayer layer);
const char* ToString(TerrainBuildingLayer layer);

}  // namespace TerrainEditor
