#pragma once

#include <string>

namespace Engine {

class ComponentRegistry;

// The component reference as Markdown: every registered type by name, its base,
// and each prefab field with its kind, the value a new component has and, for
// enumerations, the names of the values. Written from the live registry, so the
// checked-in page can be compared with what is registered. Main thread, with a
// running player: it makes a component of each type, on an inactive object, to
// read the defaults.
std::string WriteComponentReference(const ComponentRegistry& registry);

}  // namespace Engine
