#pragma once

#include <memory>
#include <vector>

#include "engine/Color.h"

namespace Engine {
class Bitmap;
class Camera;
class RenderTexture;
}  // namespace Engine

namespace Engine::UI {

class Canvas;

// The engine's picture of its UI, drawn on the CPU: images (plain, sliced,
// tiled, filled), raw images, and text glyphs from the font, each clipped to
// the masks above it, faded by its canvas groups and blended in the order the
// raycasts see them (sorting order, then hierarchy order). Pixels are sampled
// at their centres, so pictures are exact and the same on every machine.
// Screenshots, the blur layer and picture tests use it. Main thread only.
class CanvasRasterizer {
public:
    // The screen as shown: each camera by depth clears its viewport and draws
    // the canvases bound to it; the overlay canvases go on top.
    static Bitmap RenderScreen();
    // What `camera` sees, into `target` (its clear colour and its canvases).
    static void RenderCamera(const Camera& camera, RenderTexture& target);
    // Draws root canvases (and the canvases inside them) over a screen-sized `target`.
    static void DrawCanvases(const std::vector<std::shared_ptr<Canvas>>& roots, Bitmap& target);
};

}  // namespace Engine::UI
