#pragma once

namespace Vorn::Framework {

// Registers the list views, rich texts and icon animations with the engine's
// component registry, so window templates can name them and copies of a
// template keep them. Runs once; later calls do nothing. Main thread only.
void RegisterListComponentTypes();

}  // namespace Vorn::Framework
