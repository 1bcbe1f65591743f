#pragma once

namespace Engine {

class ComponentRegistry;

// Registers the audio components with their fields, for prefabs, scenes,
// copies and dumps. The assembled engine calls it (EngineParts).
void RegisterAudioComponentTypes(ComponentRegistry& registry);

}  // namespace Engine
