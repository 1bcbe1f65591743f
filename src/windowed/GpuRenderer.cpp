/*
 * Draws the UI's pass list with OpenGL ES 3.0 into a framebuffer of its own, then copies that to
 * the window or reads it back as a bitmap. One shader program serves all kinds of item: Add turns
 * an item into quads whose vertices carry a kind, a texture slot and shape numbers, and the
 * fragment shader branches on the kind. Quads gather in a batch that Flush draws in one call. What
 * a whole batch shares, such as its textures, the glyph atlas and the stencil masks, may change
 * only after a Flush, which also voids the slots handed out.
 */
#include "windowed/GpuRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Exceptions.h"
#include "engine/Screen.h"
#include "engine/ui/Font.h"
#include "windowed/Window.h"

namespace Engine::Windowed {

namespace {

// What a quad's fragment shader does (the kind in Quad::kindAndSlot).
enum Kind : std::int32_t {
    // shape[4] arrives in the shader as shape1.x; at 0 the fill test is skipped.
    SOLID = 0,   // the tint; shape[0..3]: a fill, shape[4] > 0 when only part shows
    // Sampling stops half a texel inside the region, so bilinear filtering takes nothing from its
    // neighbours. For a region at x 8, 16 wide, the left edge is held to 8.5 and the right edge to
    // 23.5, the centres of the outer texels.
    SIMPLE = 1,  // the region across the quad
    // Borders keep their size while the middle stretches. With width 100, borders of 10 and border
    // uv of 0.25, the point at 5 samples 5 / 10 * 0.25 = 0.125, and the point at 50 samples 0.25 +
    // 40 / 80 * 0.5 = 0.5. A border of size 0 is never divided by.
    SLICED = 2,  // shape: width, height, left, right, bottom, top, then the borders' uv
    // The fraction of the tile count is the place within a tile: width 250 with tiles of 100 gives
    // 1.25 at the middle, so 0.25 into the second tile.
    TILED = 3,   // shape: width, height, tile width, tile height
    // Methods 0 and 1 cut along x and y, 2 turns about a corner, 3 about the middle of an edge,
    // and others about the centre. For the last, origin 0 starts at the bottom, so clockwise with
    // amount 0.25 keeps the quarter from the bottom to the left side.
    FILLED = 4,  // shape: fill method, origin, amount, clockwise
    // The uv wraps within the region: a rect from 0.5 with width 1 gives 1.25 at three quarters
    // across, which samples 0.25.
    RAW = 5,     // shape: the uv rect; without a texture the tint
    // The quad's v runs upwards and the atlas rows downwards, hence the flip in the shader: in a
    // glyph 20 rows high, v 0.875 reads row 2. The texel is fetched unfiltered, and fragments
    // without coverage are discarded.
    GLYPH = 6,   // coverage from the atlas at the region (top row first)
    CELL = 7,    // shape: second uv from, to; the texture's colours, faded
    // A glyph in perspective: the mean coverage under the pixel's footprint;
    // shape: the texel origin and across (TextQuad), the footprint.
    GLYPH_AREA = 8,
};

// Four vertices a quad, each with the quad's own data. A perspective quad
// keeps its corners' depths as w, so u, v are interpolated as the camera sees
// the rect.
const char* VERTEX_SHADER = R"(#version 300 es
uniform vec2 screenSize;
layout(location = 0) in vec3 corner;
layout(location = 1) in vec2 uvIn;
layout(location = 4) in vec4 tintIn;
layout(location = 5) in vec4 clipIn;
layout(location = 6) in vec4 regionIn;
layout(location = 7) in vec4 shape0In;
layout(location = 8) in vec4 shape1In;
layout(location = 9) in vec4 shape2In;
layout(location = 10) in ivec2 kindAndSlotIn;
out vec2 uv;
flat out vec4 tint;
flat out vec4 clip;
flat out vec4 region;
flat out vec4 shape0;
flat out vec4 shape1;
flat out vec4 shape2;
flat out ivec2 kindAndSlot;
void main() {
    uv = uvIn;
    vec2 ndc = corner.xy / screenSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * corner.z, 0.0, corner.z);
    tint = tintIn;
    clip = clipIn;
    region = regionIn;
    shape0 = shape0In;
    shape1 = shape1In;
    shape2 = shape2In;
    kindAndSlot = kindAndSlotIn;
}
)";

// The rasteriser's sampling, fill and slicing rules, in the same arithmetic.
const char* FRAGMENT_SHADER = R"(#version 300 es
precision highp float;
precision highp int;
uniform sampler2D glyphs;
uniform sampler2D slots[4];
uniform bool maskPass;
in vec2 uv;
flat in vec4 tint;
flat in vec4 clip;
flat in vec4 region;
flat in vec4 shape0;
flat in vec4 shape1;
flat in vec4 shape2;
flat in ivec2 kindAndSlot;
out vec4 color;

vec4 Fetch(int slot, vec2 texel) {
    vec4 c = vec4(1.0);
    if (slot == 0) c = textureLod(slots[0], texel / vec2(textureSize(slots[0], 0)), 0.0);
    else if (slot == 1) c = textureLod(slots[1], texel / vec2(textureSize(slots[1], 0)), 0.0);
    else if (slot == 2) c = textureLod(slots[2], texel / vec2(textureSize(slots[2], 0)), 0.0);
    else if (slot == 3) c = textureLod(slots[3], texel / vec2(textureSize(slots[3], 0)), 0.0);
    return c;
}

// Bilinear at su, sv across the region, never past its outer texel centres.
vec4 Sample(vec2 s) {
    vec2 low = region.xy;
    vec2 high = max(low, region.xy + region.zw - 1.0);
    vec2 at = clamp(region.xy + s * region.zw - 0.5, low, high);
    return Fetch(kindAndSlot.y, at + 0.5);
}

float SliceAxis(float t, float len, float start, float end, float startUv, float endUv) {
    float x = t * len;
    if (x < start) return start > 0.0 ? x / start * startUv : 0.0;
    if (x > len - end) return end > 0.0 ? 1.0 - (len - x) / end * endUv : 1.0;
    float middle = len - start - end;
    return middle > 0.0 ? startUv + (x - start) / middle * (1.0 - startUv - endUv) : startUv;
}

bool InsideFill(vec4 fill, vec2 p) {
    int method = int(fill.x), origin = int(fill.y);
    float amount = fill.z;
    bool clockwise = fill.w > 0.5;
    if (amount >= 1.0) return true;
    if (amount <= 0.0) return false;
    if (method == 0) return origin == 1 ? p.x >= 1.0 - amount : p.x <= amount;
    if (method == 1) return origin == 1 ? p.y >= 1.0 - amount : p.y <= amount;
    const float PI = 3.14159265;
    vec2 centre = vec2(0.5);
    float low = 0.0, sweep = 2.0 * PI;
    int o = origin & 3;
    if (method == 2) {
        centre = o == 0 ? vec2(0, 0) : o == 1 ? vec2(0, 1) : o == 2 ? vec2(1, 1) : vec2(1, 0);
        low = o == 0 ? 0.0 : o == 1 ? -PI / 2.0 : o == 2 ? PI : PI / 2.0;
        sweep = PI / 2.0;
    } else if (method == 3) {
        centre = o == 0 ? vec2(0.5, 0) : o == 1 ? vec2(0, 0.5) : o == 2 ? vec2(0.5, 1) : vec2(1, 0.5);
        low = o == 0 ? 0.0 : o == 1 ? -PI / 2.0 : o == 2 ? PI : PI / 2.0;
        sweep = PI;
    } else {
        low = (o == 0 ? -PI / 2.0 : o == 1 ? 0.0 : o == 2 ? PI / 2.0 : PI) - sweep;
    }
    float angle = atan(p.y - centre.y, p.x - centre.x);
    float turned = clockwise ? (low + sweep) - angle : angle - low;
    turned = mod(turned, 2.0 * PI);
    return turned <= amount * sweep;
}

void main() {
    vec2 at = gl_FragCoord.xy;
    if (at.x < clip.x || at.x >= clip.z || at.y < clip.y || at.y >= clip.w) discard;
    vec2 p = clamp(uv, 0.0, 1.0 - 1.0 / 16777216.0);
    int kind = kindAndSlot.x;
    // Where to sample, by kind; then one sample for all (on a GPU that runs
    // every branch, as a CPU one does, each fetch costs every fragment).
    vec2 s = p;
    if (kind == 2) {
        s = vec2(SliceAxis(p.x, shape0.x, shape0.z, shape0.w, shape1.z, shape1.w),
                 SliceAxis(p.y, shape0.y, shape1.x, shape1.y, shape2.x, shape2.y));
    } else if (kind == 3) {
        s = vec2(p.x * shape0.x / shape0.z, p.y * shape0.y / shape0.w);
        s -= floor(s);
    } else if (kind == 5) {
        s = shape0.xy + p * shape0.zw;
        s -= floor(s);
    } else if (kind == 7) {
        s = shape0.xy + (shape0.zw - shape0.xy) * p;
    }
    if ((kind == 4 || (kind == 0 && shape1.x > 0.0)) && !InsideFill(shape0, p)) discard;
    vec4 texel = Sample(s);
    if (kind == 8) {
        // As the rasteriser's AreaCoverage: each texel under the footprint by
        // the part of it covered, none outside the glyph's region.
        vec2 centre = shape0.xy + p * shape0.zw;
        vec2 low = centre - shape1.xy * 0.5, high = centre + shape1.xy * 0.5;
        ivec2 first = max(ivec2(floor(low)), ivec2(0));
        ivec2 last = min(ivec2(ceil(high)), ivec2(region.zw));
        float sum = 0.0;
        for (int y = first.y; y < last.y; ++y) {
            float h = min(high.y, float(y + 1)) - max(low.y, float(y));
            float across = 0.0;
            for (int x = first.x; x < last.x; ++x) {
                float w = min(high.x, float(x + 1)) - max(low.x, float(x));
                across += w * texelFetch(glyphs, ivec2(region.xy) + ivec2(x, y), 0).r * 255.0;
            }
            sum += h * across;
        }
        float coverage = sum / ((high.x - low.x) * (high.y - low.y) * 255.0);
        if (coverage <= 0.0) discard;
        color = vec4(tint.rgb, tint.a * coverage);
    } else if (kind == 6) {
        ivec2 cell = ivec2(region.xy) +
            clamp(ivec2(int(p.x * region.z), int((1.0 - p.y) * region.w)),
                  ivec2(0), ivec2(region.zw) - 1);
        float coverage = texelFetch(glyphs, cell, 0).r;
        if (coverage <= 0.0) discard;
        color = vec4(tint.rgb, tint.a * coverage);
    } else if (kind == 7) {
        color = vec4(texel.rgb, texel.a * tint.a);
    } else if (kind == 0 || kindAndSlot.y < 0) {
        color = tint;
    } else {
        color = texel * tint;
    }
    // Into the stencil: where the mask's graphic has any alpha (as a byte).
    if (maskPass && color.a < 0.5 / 255.0) discard;
}
)";

// Returns a shader that the caller must delete. On failure the shader is deleted here and the
// compiler's log, cut to the buffer's size, goes into the exception.
GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        std::string line = log;
        // Keeps the message on a single line.
        std::replace(line.begin(), line.end(), '\n', ' ');
        throw Vorn::InvalidOperationException("the GL shader does not compile: " + line);
    }
    return shader;
}

// Returns a program that the caller owns; no shader or program is left behind when a step throws.
GLuint Link() {
    GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    } catch (...) {
        // The vertex shader is not attached to a program yet, so nothing else would free it.
        glDeleteShader(vertex);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it until the program goes, so this is
    // right whether or not the link succeeded.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        throw Vorn::InvalidOperationException("the GL program does not link");
    }
    return program;
}

// The window, once its context is known to be OpenGL ES 3.0 or more.
Window& Checked(Window& window) {
    // An ES context's version string starts with "OpenGL ES " and then the number, so "OpenGL ES
    // 3.2" gives 3. A desktop context's string lacks that prefix, so major stays 0 and the context
    // is refused whatever its number.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    if (version && std::strncmp(version, "OpenGL ES ", 10) == 0)
        major = std::atoi(version + 10);
    if (major < 3) {
        throw Vorn::InvalidOperationException(
            std::string("the GPU renderer needs OpenGL ES 3.0, the context is ") +
            (version ? version : "unknown"));
    }
    return window;
}

// Values are passed on as they are, with no clamping to 0..1.
std::array<float, 4> Rgba(const Color& color) {
    return {color.r, color.g, color.b, color.a};
}

}  // namespace

// Checked runs while the members are initialised, so an unsuitable context is reported before the
// shaders are compiled against it.
GpuRenderer::GpuRenderer(Window& window) : _window(Checked(window)) {
    _program = Link();
    // glUniform calls act on the program in use, so this must come before the sampler settings
    // below.
    glUseProgram(_program);
    _screenSizeAt = glGetUniformLocation(_program, "screenSize");
    _maskPassAt = glGetUniformLocation(_program, "maskPass");
    // Texture unit 0 is the glyph atlas and unit slot + 1 is an item texture. Flush binds by the
    // same numbering, so the two must change together.
    glUniform1i(glGetUniformLocation(_program, "glyphs"), 0);
    // The shader declares four slots, and its Fetch has a branch for each, so a larger
    // TEXTURE_SLOTS needs changes there too.
    for (int slot = 0; slot < TEXTURE_SLOTS; ++slot) {
        std::string name = "slots[" + std::to_string(slot) + "]";
        glUniform1i(glGetUniformLocation(_program, name.c_str()), slot + 1);
    }
    glGenVertexArrays(1, &_vertexArray);
    glGenBuffers(1, &_vertexBuffer);
    // The vertex array records the attribute layout and the index buffer bound while it is bound.
    // Begin can therefore restore both by binding it alone.
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    auto floats = [](GLuint location, GLint count, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    // The locations below must match the layout numbers in the vertex shader. The quad's data sits
    // inside each vertex, so its offsets are added to this one.
    constexpr std::size_t QUAD = offsetof(Vertex, quad);
    floats(0, 3, offsetof(Vertex, position));
    floats(1, 2, offsetof(Vertex, uv));
    floats(4, 4, QUAD + offsetof(Quad, tint));
    floats(5, 4, QUAD + offsetof(Quad, clip));
    floats(6, 4, QUAD + offsetof(Quad, region));
    for (GLuint part = 0; part < 3; ++part)
        floats(7 + part, 4, QUAD + offsetof(Quad, shape) + part * 4 * sizeof(float));
    glEnableVertexAttribArray(10);
    glVertexAttribIPointer(10, 2, GL_INT, sizeof(Vertex),
                           reinterpret_cast<const void*>(QUAD + offsetof(Quad, kindAndSlot)));
    glBindVertexArray(0);
}

// Needs the context to be current still. GL ignores the name 0, so objects that were never made
// need no test.
GpuRenderer::~GpuRenderer() {
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteRenderbuffers(1, &_colour);
    glDeleteRenderbuffers(1, &_stencil);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteBuffers(1, &_indexBuffer);
    glDeleteVertexArrays(1, &_vertexArray);
    glDeleteProgram(_program);
}

// Draws the screen's list, copies it to the window one to one and shows it.
void GpuRenderer::DrawFrame() {
    Draw();
    // Draw leaves the scissor test off; a scissor would also cut this copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _window.Swap();
}

// Binds the renderer's own framebuffer, made on first use, and gives it new storage only when the
// size changes.
void GpuRenderer::UseFramebuffer(int width, int height) {
    if (!_framebuffer) {
        glGenFramebuffers(1, &_framebuffer);
        glGenRenderbuffers(1, &_colour);
        glGenRenderbuffers(1, &_stencil);
    }
    // Bound before the size test, because the caller needs it bound even when nothing has changed.
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    if (width == _width && height == _height)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, _colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, _stencil);
    // The stencil half counts masks in UseMasks; the depth test stays off.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              _stencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw Vorn::InvalidOperationException("the GL cannot draw into a " + std::to_string(width) +
                                              "x" + std::to_string(height) + " framebuffer");
    // Recorded only once the framebuffer is complete, so asking again for a size that failed tries
    // again instead of returning early.
    _width = width, _height = height;
}

void GpuRenderer::Draw() {
    Draw(UI::DrawList::ForScreen());
}

// Sets every piece of GL state the drawing relies on, since other code may have used the context
// in between, and drops what an unfinished draw may have left queued.
void GpuRenderer::Begin() {
    // At least one pixel each way: a zero size would make the framebuffer incomplete and the
    // vertex shader divide by zero.
    int width = std::max(1, Screen::width()), height = std::max(1, Screen::height());
    UseFramebuffer(width, height);
    glViewport(0, 0, width, height);
    glUseProgram(_program);
    glBindVertexArray(_vertexArray);
    // The vertex array does not record this binding, yet Flush uploads the batch through it.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glUniform2f(_screenSizeAt, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(_maskPassAt, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The scissor and the colour mask also limit glClear, so both are reset before the clear
    // below.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Alpha gets its own factors in the blend function: 0.5 over an opaque pixel gives 0.5 + 1 *
    // 0.5 = 1, so the screen stays opaque. With the colour's factors it would fall to 0.75.
    glEnable(GL_BLEND);
    // Straight alpha over what is below, as the rasteriser blends.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The screen starts black, as the rasteriser's picture does.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Goes with switching the stencil test off above: UseMasks takes this list as the state of the
    // stencil, so the two must agree.
    _masks.clear();
    _slots.clear();
    _batch.clear();
}

// Draws the passes in order, each one's clear before its items, and leaves the renderer's
// framebuffer bound, which DrawFrame and ReadScreen rely on.
void GpuRenderer::Draw(const std::vector<UI::DrawList::Pass>& passes) {
    _drawCalls = 0;
    _textures.NextFrame();
    Begin();
    for (const auto& pass : passes) {
        if (pass.clear) {
            // Quads queued by earlier passes must land before the clear, or they would appear on
            // top of it.
            Flush();
            // The viewport's pixels as the rasteriser rounds them.
            const Rect& area = pass.clear->area;
            // Edges are rounded, not sizes, so areas that share an edge meet without gap or
            // overlap: 10.4 to 20.5 covers pixels 10 up to but not including 21.
            int x0 = static_cast<int>(std::lround(area.xMin()));
            int y0 = static_cast<int>(std::lround(area.yMin()));
            int x1 = static_cast<int>(std::lround(area.xMax()));
            int y1 = static_cast<int>(std::lround(area.yMax()));
            // An empty or inverted area clears nothing; glScissor rejects a negative size.
            if (x1 > x0 && y1 > y0) {
                const Color& c = pass.clear->color;
                // glClear ignores the viewport, so the scissor is what confines it to the area.
                glEnable(GL_SCISSOR_TEST);
                glScissor(x0, y0, x1 - x0, y1 - y0);
                glClearColor(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                             std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f));
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            }
        }
        for (const auto& item : pass.items)
            Add(item);
    }
    // Draws the last batch, which nothing later would push out.
    Flush();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
}

// Returns the slot of a texture in the current batch, adding it if it is new. The number holds
// only until the next Flush, and this call may itself flush: when the slots are full, the batch is
// drawn and the new texture gets slot 0.
int GpuRenderer::SlotOf(std::uint32_t texture) {
    auto found = std::find(_slots.begin(), _slots.end(), texture);
    if (found != _slots.end())
        return static_cast<int>(found - _slots.begin());
    if (static_cast<int>(_slots.size()) == TEXTURE_SLOTS)
        Flush();
    _slots.push_back(texture);
    return static_cast<int>(_slots.size()) - 1;
}

// Appends a quad as four vertices that each carry the same data. The shader's flat inputs take
// their value from one vertex of a triangle, so all four must agree.
void GpuRenderer::AddQuad(const UI::ScreenQuad& quad, const Quad& data) {
    // Behind the camera the projection folds; the rasteriser leaves such quads out too.
    if (quad.behindCamera)
        return;
    // Bottom left, bottom right, top left, top right: two triangles from the indices.
    static constexpr std::size_t CORNERS[] = {0, 3, 1, 2};
    // The quad's own corners run around it: bottom left, top left, top right, bottom right. The
    // low bit of i is u and the next bit is v, so i = 1 is corner 3 with uv (1, 0).
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t corner = CORNERS[i];
        // The shader multiplies the position by this depth and passes it as w, so the division by
        // w leaves the place on screen unchanged: 0.5 at depth 2 becomes 1.0 / 2. Only the
        // interpolation of uv changes, and with a depth of 1 it is plain linear.
        _batch.push_back({{quad.corners[corner].x, quad.corners[corner].y,
                           quad.perspective ? quad.depths[corner] : 1.0f},
                          {static_cast<float>(i & 1), static_cast<float>(i >> 1)},
                          data});
    }
}

// Queues one item, as a single quad or, for text, one per glyph. UseMasks calls it too, for the
// graphics of the masks.
void GpuRenderer::Add(const UI::DrawItem& item) {
    using Kind = UI::DrawItem::Kind;
    // Comes first because it may flush, which would void a slot taken earlier.
    UseMasks(item.clip);
    Quad data{};
    data.tint = Rgba(item.tint);
    // Tested per fragment in the shader, so items with different clips can share a batch. The
    // upper edges are exclusive: 10 to 20 keeps the centres 10.5 to 19.5, ten pixels.
    data.clip = {item.clip.xMin, item.clip.yMin, item.clip.xMax, item.clip.yMax};
    std::uint32_t texture = _textures.TextureOf(item.sampler);
    // Without a texture the slot is -1, and the sprite and raw kinds then show the plain tint.
    int slot = texture ? SlotOf(texture) : -1;
    const Rect& region = item.sampler.region();
    data.region = {region.x, region.y, region.width, region.height};
    auto& shape = data.shape;
    switch (item.kind) {
        case Kind::Solid:
            // A solid never samples, so it names no slot even if its sampler has a texture.
            data.kindAndSlot = {SOLID, -1};
            shape = {static_cast<float>(item.fill.method), static_cast<float>(item.fill.origin),
                     item.fill.amount, item.fill.clockwise ? 1.0f : 0.0f,
                     item.partlyFilled() ? 1.0f : 0.0f};
            AddQuad(item.quad, data);
            return;
        case Kind::Sprite:
            switch (item.type) {
                case UI::Image::Type::Sliced:
                    data.kindAndSlot = {SLICED, slot};
                    // The order is fixed by the shader, which reads these ten numbers as shape0,
                    // shape1 and the first half of shape2.
                    shape = {item.slice.width,   item.slice.height,   item.slice.left,
                             item.slice.right,   item.slice.bottom,   item.slice.top,
                             item.slice.uv.left, item.slice.uv.right, item.slice.uv.bottom,
                             item.slice.uv.top};
                    break;
                case UI::Image::Type::Tiled:
                    data.kindAndSlot = {TILED, slot};
                    shape = {item.tile.width, item.tile.height, item.tile.tileWidth,
                             item.tile.tileHeight};
                    break;
                case UI::Image::Type::Filled:
                    data.kindAndSlot = {FILLED, slot};
                    shape = {static_cast<float>(item.fill.method),
                             static_cast<float>(item.fill.origin), item.fill.amount,
                             item.fill.clockwise ? 1.0f : 0.0f};
                    break;
                case UI::Image::Type::Simple:
                    data.kindAndSlot = {SIMPLE, slot};
                    break;
            }
            AddQuad(item.quad, data);
            return;
        case Kind::Raw:
            data.kindAndSlot = {RAW, slot};
            shape = {item.uvRect.x, item.uvRect.y, item.uvRect.width, item.uvRect.height};
            AddQuad(item.quad, data);
            return;
        case Kind::Text:
            break;
    }
    for (const auto& glyph : item.glyphs) {
        Quad quad = data;
        // No bitmap means the glyph is a cell of the item's own texture; without that texture
        // there is nothing to show.
        if (!glyph.glyph) {
            if (slot < 0)
                continue;
            quad.kindAndSlot = {CELL, slot};
            // Keeps the texture's own colours: only the alpha of the glyph's tint is used.
            quad.tint = {1, 1, 1, glyph.tint.a};
            quad.shape = {glyph.from.x, glyph.from.y, glyph.to.x, glyph.to.y};
            AddQuad(glyph.quad, quad);
            continue;
        }
        // Quads already queued refer to places in the atlas, so it may be emptied only after they
        // are drawn.
        auto placed = _glyphs.Place(glyph.glyph);
        if (!placed) {
            // The atlas is full: draw what uses it, then start it again.
            Flush();
            _glyphs.Clear();
            // An emptied atlas refuses only a glyph without area or one larger than the atlas, and
            // such a glyph is left out.
            placed = _glyphs.Place(glyph.glyph);
            if (!placed)
                continue;
            // The batch began again: the second texture takes its slot anew.
            if (texture)
                slot = SlotOf(texture);
        }
        quad.kindAndSlot = {glyph.area ? GLYPH_AREA : GLYPH, slot};
        quad.tint = Rgba(glyph.tint);
        // Replaces the item's texture region with the glyph's rect in the atlas, in texels.
        quad.region = {static_cast<float>(placed->x), static_cast<float>(placed->y),
                       static_cast<float>(placed->width), static_cast<float>(placed->height)};
        if (glyph.area) {
            // The shader puts the footprint's centre at origin + uv * across, in texels from the
            // glyph's top row, and averages the coverage under it. Texels outside the glyph count
            // as none.
            quad.shape[0] = glyph.origin.x, quad.shape[1] = glyph.origin.y;
            quad.shape[2] = glyph.across.x, quad.shape[3] = glyph.across.y;
            quad.shape[4] = glyph.footprint.x, quad.shape[5] = glyph.footprint.y;
        }
        AddQuad(glyph.quad, quad);
    }
}

// Makes the stencil test match the clip's masks. Runs of items with the same masks in the same
// order reuse the stencil, while a change costs a flush, a stencil clear and at least one draw for
// each mask that shows anything.
void GpuRenderer::UseMasks(const UI::DrawClip& clip) {
    bool same = clip.masks.size() == _masks.size() &&
                std::equal(_masks.begin(), _masks.end(), clip.masks.begin(),
                           [](const UI::DrawMask* a, const auto& b) { return a == b.get(); });
    if (same)
        return;
    // What is queued belongs under the old masks, so it is drawn before the stencil changes.
    Flush();
    // Must be empty before Add is called below: Add calls UseMasks again, and for a graphic
    // without masks that call then returns at once instead of switching the stencil off.
    _masks.clear();
    if (clip.masks.empty()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    // Each mask adds one where its graphic shows: what is under all of them has their count.
    glEnable(GL_STENCIL_TEST);
    // Counting starts from zero. With two masks, a pixel under both reaches 2 and passes the final
    // test for 2, while a pixel under one stays at 1 and fails.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // The masks' graphics go to the stencil alone and must not show as colour.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    // Makes the shader discard fragments whose alpha is below half a byte step, which would
    // otherwise still raise the count.
    glUniform1i(_maskPassAt, 1);
    // The masks' graphics have no masks of their own: drawn while none is set up.
    for (const auto& mask : clip.masks) {
        // Each graphic is flushed while the counting state is set; left in the batch, it would be
        // drawn as an ordinary item after the state is restored.
        Add(mask->graphic);
        Flush();
    }
    // Only addresses are kept, for comparison. Begin forgets them at each draw, so an address
    // reused in a later list cannot pass for an old mask.
    for (const auto& mask : clip.masks)
        _masks.push_back(mask.get());
    glUniform1i(_maskPassAt, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_masks.size()), 0xFF);
    // From here the items only test the count and leave it as it is.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Draws the batch in one call and empties it together with its slots. It relies on the vertex
// array and buffer that Begin bound.
void GpuRenderer::Flush() {
    if (_batch.empty()) {
        // Slots can be taken without a quad being queued, for instance by an item behind the
        // camera. SlotOf counts on a flush to free them even then.
        _slots.clear();
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _glyphs.texture());
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(slot));
        glBindTexture(GL_TEXTURE_2D, _slots[slot]);
    }
    // Back to unit 0, so that a glyph upload between batches binds the atlas there and leaves the
    // item units alone.
    glActiveTexture(GL_TEXTURE0);
    std::size_t quads = _batch.size() / 4;
    // The index pattern is the same for every batch, so it is uploaded again only when a batch
    // outgrows it.
    if (quads > _indexedQuads) {
        // Two triangles a quad, shared by every batch; grown by doubling.
        _indexedQuads = std::max(quads, _indexedQuads * 2);
        std::vector<std::uint32_t> indices;
        indices.reserve(_indexedQuads * 6);
        // Quad 1 uses vertices 4 to 7 as the triangles 4, 5, 6 and 6, 5, 7, which share the
        // diagonal. The 32-bit indices let a batch pass 65536 vertices.
        for (std::uint32_t q = 0; q < _indexedQuads; ++q) {
            std::uint32_t at = q * 4;
            indices.insert(indices.end(), {at, at + 1, at + 2, at + 2, at + 1, at + 3});
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    // Giving the buffer a whole new store lets the driver keep the old one for draws still under
    // way, rather than wait for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batch.size() * sizeof(Vertex)),
                 _batch.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    ++_drawCalls;
    _batch.clear();
    _slots.clear();
}

// Draws the screen's list afresh and returns its pixels. The window is not swapped, so what it
// shows stays as it was.
Bitmap GpuRenderer::ReadScreen() {
    Draw();
    int width = _width, height = _height;
    Bitmap bitmap(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads from the renderer's framebuffer, still bound from Draw. The bitmap must hold four
    // bytes a pixel with no gaps between rows.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.pixels().data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL reads the bottom row first; a Bitmap keeps the top row first.
    auto& pixels = bitmap.pixels();
    std::size_t row = static_cast<std::size_t>(width) * 4;
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places and row 2 stays; going past the middle would undo the flip.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    return bitmap;
}

}  // namespace Engine::Windowed
