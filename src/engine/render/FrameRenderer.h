#pragma once

#include "engine/IPlayerSystem.h"

namespace Engine {

// The player's rendering: after LateUpdate each camera whose picture is used
// (by an image effect on its object, or in its target texture) draws it
// through the rasteriser and its image effects run (OnRenderImage); after the
// OnGUI pass the renderer in use shows the frame (IRenderer::DrawFrame).
// Main thread only.
class FrameRenderer : public IPlayerSystem {
public:
    void Render() override;
    void EndFrame() override;
};

}  // namespace Engine
