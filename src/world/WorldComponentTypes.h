#pragma once

namespace Vorn {

// Registers the town view's components (the camera rig and the map tips) with
// their fields, so scene and prefab files can carry them. Safe to call more
// than once; the script exports call it before any prefab loads.
void RegisterWorldComponentTypes();

}  // namespace Vorn
