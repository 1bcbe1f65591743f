#pragma once

namespace Vorn::Framework::UI {

// Registers the window components (the facade, triggers, panels, the root and
// the layout helpers) with their fields, so window prefabs can carry them.
// Safe to call more than once; the boot calls it before any window loads.
void RegisterUIComponentTypes();

}  // namespace Vorn::Framework::UI
