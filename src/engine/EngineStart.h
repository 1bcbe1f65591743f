#pragma once

namespace Engine {

// How the parts above the engine's core (content, rendering, audio, physics,
// UI) join it without the core knowing them: the assembled engine
// (EngineParts) sets the installer, and the player and the component registry
// run it once, before their first use. Main thread only.
class EngineStart {
public:
    using Installer = void (*)();

    static void SetInstaller(Installer installer);
    // Runs the installer the first time it is called; later calls (and calls
    // made while it runs) do nothing. Raises InvalidOperationException when no
    // installer is set: the program does not link the assembled engine.
    static void Run();
};

}  // namespace Engine
