#pragma once

namespace Engine {

class ComponentRegistry;

// Registers the colliders, the character controller and the rigid body with
// their fields, for prefabs, scenes, copies and dumps. The assembled engine
// calls it (EngineParts).
void RegisterPhysicsComponentTypes(ComponentRegistry& registry);

}  // namespace Engine
