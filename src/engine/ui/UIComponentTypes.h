#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the UI toolkit's components (and the cameras canvases draw with)
// with their fields, for prefabs, scenes, copies and dumps. Called by the
// registry while it is made.
void RegisterComponentTypes(ComponentRegistry& registry);

}  // namespace Engine::UI
