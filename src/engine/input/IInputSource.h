#pragma once

namespace Engine::Input {

// Where a run's input comes from: scripted clicks and gestures headless, the
// mouse and keyboard of a window. The program's frame loop polls each source
// once after every frame; a source hands what it has to the UI's event system
// first and then to the gesture system, as a device's touches go.
// Main thread only.
class IInputSource {
public:
    virtual ~IInputSource() = default;

    // Plays what arrived (or fell due) up to the end of frame `frame`.
    virtual void Poll(int frame) = 0;
};

}  // namespace Engine::Input
