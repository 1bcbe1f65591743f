#pragma once

#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/render/IRasterizer.h"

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
// Screenshots, the blur layer and picture tests use it. Called on the main
// thread only; each picture is drawn in bands of rows on the thread pool's
// workers, and comes out the same to the bit however many threads draw it.
// As the engine's IRasterizer it draws the cameras' pictures and the
// headless screen.
class CanvasRasterizer : public IRasterizer {
public:
    Bitmap DrawScreen() override;
    void DrawCamera(const Camera& camera, RenderTexture& target) override;

    // The screen as shown: each camera by depth clears its viewport and draws
    // the canvases bound to it; the overlay canvases go on top.
    static Bitmap RenderScreen();
    // What `camera` sees, into `target` (its clear colour and its canvases).
    static void RenderCamera(const Camera& camera, RenderTexture& target);
    // Draws root canvases (and the canvases inside them) over a screen-sized `target`.
    static void DrawCanvases(const std::vector<std::shared_ptr<Canvas>>& roots, Bitmap& target);

    // How many threads (the calling one among them) draw a picture; 1 draws on
    // the calling thread alone. The machine's cores up to 8 by default.
    static void SetThreads(int threads);
    static int threads();
};

}  // namespace Engine::UI
