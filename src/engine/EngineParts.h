#pragma once

namespace Engine {

// The assembled engine: the one place that sees every part (core, content,
// render, audio, physics, UI, input) and joins them. Install registers each
// part's component types (rendering, audio, physics, then the UI's, which
// name rendering types), adds the content loader, the sound mixer and the
// frame renderer to the player's systems and sets the canvas rasteriser as
// the engine's rasteriser. The build links this file's object into every program that
// links vorn::engine (never through an archive, so it cannot be dropped); its
// one static initializer only hands Install to EngineStart, which the player
// and the component registry run before their first use. Main thread only.
class EngineParts {
public:
    static void Install();
};

}  // namespace Engine
