#pragma once

#include <cstdint>

#include "engine/render/IRenderer.h"

namespace Engine::Windowed {

class Window;

// Shows each frame in the window as the CPU rasteriser draws it: the picture
// goes up as one texture and is drawn over the whole drawable in one call.
// Exact (the same pixels as headless pictures) but as slow as the rasteriser.
// Needs the window's GL context current. Main thread only.
class RasterPresenter : public IRenderer {
public:
    explicit RasterPresenter(Window& window);
    ~RasterPresenter() override;

    void DrawFrame() override;
    // Draws the frame again and reads it back from the GL framebuffer.
    Bitmap ReadScreen() override;
    int drawCalls() const override { return _drawCalls; }

private:
    void Draw();

    Window& _window;
    std::uint32_t _program = 0;
    std::uint32_t _texture = 0;
    std::uint32_t _vertexArray = 0;
    int _drawCalls = 0;
};

}  // namespace Engine::Windowed
