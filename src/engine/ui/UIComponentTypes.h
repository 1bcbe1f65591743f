#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the UI toolkit's components with their fields, for prefabs,
// scenes, copies and dumps. The assembled engine calls it (EngineParts) after
// the rendering types, which canvases name.
void RegisterComponentTypes(ComponentRegistry& registry);

}  // namespace Engine::UI
