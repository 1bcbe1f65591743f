#pragma once

#include <memory>

#include "engine/render/Bitmap.h"

namespace Engine {

// What shows the frames the player runs: headless, the CPU rasteriser draws a
// picture only when one is asked for; in a window, a GPU renderer draws every
// frame. The player calls DrawFrame after its cameras' render callbacks.
// Main thread only.
class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Draws (and shows) the frame that has just run.
    virtual void DrawFrame() = 0;
    // The screen as the last frame left it, top row first.
    virtual Bitmap ReadScreen() = 0;
    // Draw calls the last frame took (0 for a renderer that makes none).
    virtual int drawCalls() const = 0;

    // The renderer in use; the headless one unless a backend set another.
    static IRenderer& Current();
    // null: back to the headless renderer.
    static void SetCurrent(std::shared_ptr<IRenderer> renderer);
};

// The headless renderer: no frames, pictures from the CPU rasteriser on demand.
class HeadlessRenderer : public IRenderer {
public:
    void DrawFrame() override {}
    Bitmap ReadScreen() override;
    int drawCalls() const override { return 0; }
};

}  // namespace Engine
