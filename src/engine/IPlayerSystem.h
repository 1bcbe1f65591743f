#pragma once

namespace Engine {

// A part of the engine above its core that takes a share of every frame: the
// content loader completes its loads, the frame renderer draws the cameras'
// pictures and shows the frame. The player calls each installed system at the
// points named below (Player.h spells out the whole frame). Main thread only.
class IPlayerSystem {
public:
    virtual ~IPlayerSystem() = default;

    // After the clock advances, before the fixed steps.
    virtual void BeginFrame() {}
    // After LateUpdate, before the OnGUI pass.
    virtual void Render() {}
    // After the OnGUI pass, before what was marked is destroyed.
    virtual void EndFrame() {}
    // The player ends: before it destroys its objects.
    virtual void Shutdown() {}
};

}  // namespace Engine
