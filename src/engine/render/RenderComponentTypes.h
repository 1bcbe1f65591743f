#pragma once

namespace Engine {

class ComponentRegistry;

// Registers the rendering components (cameras, lights, animation, particles,
// sprite masks) with their fields, for prefabs, scenes, copies and dumps.
// The assembled engine calls it (EngineParts) before the UI's types.
void RegisterRenderComponentTypes(ComponentRegistry& registry);

}  // namespace Engine
