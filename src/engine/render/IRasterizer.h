#pragma once

#include <memory>

namespace Engine {

class Bitmap;
class Camera;
class RenderTexture;

// Draws the engine's pictures on the CPU: what a camera sees and the whole
// screen. The UI part's canvas rasteriser is the one the assembled engine
// installs; the frame renderer and the headless renderer draw through it.
// Main thread only.
class IRasterizer {
public:
    virtual ~IRasterizer() = default;

    // The screen as shown, top row first.
    virtual Bitmap DrawScreen() = 0;
    // What `camera` sees, into `target`.
    virtual void DrawCamera(const Camera& camera, RenderTexture& target) = 0;

    // The rasteriser in use; raises InvalidOperationException when none is set.
    static IRasterizer& Current();
    static void SetCurrent(std::shared_ptr<IRasterizer> rasterizer);
};

}  // namespace Engine
