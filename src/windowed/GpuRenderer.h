#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/IRenderer.h"
#include "engine/ui/DrawList.h"
#include "windowed/GlyphAtlas.h"
#include "windowed/TextureCache.h"

namespace Engine::Windowed {

class Window;

// Draws each frame's UI on the GPU over OpenGL ES 3.0, from the same draw
// list the CPU rasteriser paints, to the same picture within a rounding or
// two: every quad goes through one shader that lays out sprites
// (simple, sliced, tiled, filled), raw images, glyphs from the glyph atlas and
// emoji cells, clips to its rect and blends straight alpha over what is below.
// Quads go out in batches, one draw call each: a batch ends only when the
// masks above change (alpha masks are drawn into the stencil buffer) or a
// quad needs a fifth texture besides the glyph atlas. World-space canvases in
// perspective keep their depths, so textures lie on them as the camera sees
// them. Needs the window's GL context current. Main thread only.
class GpuRenderer : public IRenderer {
public:
    // Raises InvalidOperationException (one line) when the context is not
    // OpenGL ES 3.0 or more, or the shader does not build.
    explicit GpuRenderer(Window& window);
    ~GpuRenderer() override;
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    void DrawFrame() override;
    // Draws the frame again and reads it back from the GL framebuffer.
    Bitmap ReadScreen() override;
    int drawCalls() const override { return _drawCalls; }

    // Draws the frame's draw list without showing it; what DrawFrame does
    // before it copies the picture to the window and swaps.
    void Draw();

    // What the shader reads of a quad, at each of its vertices.
    struct Quad {
        std::array<float, 4> tint;
        std::array<float, 4> clip;    // xMin, yMin, xMax, yMax
        std::array<float, 4> region;  // the texels sampled: x, y, width, height
        std::array<float, 12> shape;  // what the kind lays out (slices, tiles, fill, uv rect)
        std::array<std::int32_t, 2> kindAndSlot;
    };
    struct Vertex {
        std::array<float, 3> position;  // screen x, y and the depth in front of the camera (w)
        std::array<float, 2> uv;        // across the quad, 0..1 from its bottom-left corner
        Quad quad;
    };

private:
    // Textures a batch may sample besides the glyph atlas (the shader's slots).
    static constexpr int TEXTURE_SLOTS = 4;

    // The frame is drawn into a framebuffer of our own, sized as the screen,
    // with a stencil buffer whatever the window's has, and shown by a copy.
    void UseFramebuffer(int width, int height);
    void Draw(const std::vector<UI::DrawList::Pass>& passes);
    void Begin();
    void Add(const UI::DrawItem& item);
    void AddQuad(const UI::ScreenQuad& quad, const Quad& data);
    // The slot of `texture` in the batch, ending the batch when it has no room.
    int SlotOf(std::uint32_t texture);
    void UseMasks(const UI::DrawClip& clip);
    void Flush();

    Window& _window;
    std::uint32_t _program = 0;
    std::uint32_t _vertexArray = 0;
    std::uint32_t _vertexBuffer = 0;
    std::uint32_t _indexBuffer = 0;
    std::size_t _indexedQuads = 0;  // quads the index buffer holds
    std::uint32_t _framebuffer = 0;
    std::uint32_t _colour = 0;
    std::uint32_t _stencil = 0;
    int _width = 0, _height = 0;
    std::int32_t _screenSizeAt = -1;
    std::int32_t _maskPassAt = -1;
    GlyphAtlas _glyphs;
    TextureCache _textures;
    std::vector<Vertex> _batch;
    std::vector<std::uint32_t> _slots;
    std::vector<const UI::DrawMask*> _masks;  // the stencil's masks
    int _drawCalls = 0;
};

}  // namespace Engine::Windowed
