#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the toolkit's components (rects, graphics, images, texts, canvas
// groups, scroll views) with their fields, so prefabs can name them and copies
// of UI trees keep them. Called once by the registry as it is made.
void RegisterUIComponentTypes(ComponentRegistry& registry);

}  // namespace Engine::UI
