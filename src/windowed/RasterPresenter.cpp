/*
 * Shows a picture painted on the CPU through a minimal GL pipeline. The constructor builds the
 * program, the texture and an empty vertex array; Draw has the screen painted afresh, uploads it
 * and covers the viewport with it. DrawFrame then swaps, while ReadScreen reads the pixels back
 * without swapping and flips them. The GL context must be current from construction to
 * destruction.
 */
#include "windowed/RasterPresenter.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Exceptions.h"
#include "engine/Screen.h"
#include "engine/ui/CanvasRasterizer.h"
#include "windowed/Window.h"

namespace Engine::Windowed {

namespace {

// A quad over the whole viewport from four vertex ids; the picture's top row
// first, so v runs downwards.
const char* VERTEX_SHADER = R"(#version 300 es
out vec2 uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Nothing sets the picture uniform, so it keeps its initial 0 and samples texture unit 0; Draw
// binds to the active unit, which must therefore be unit 0.
const char* FRAGMENT_SHADER = R"(#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 uv;
out vec4 color;
void main() { color = texture(picture, uv); }
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw Vorn::InvalidOperationException(std::string("the GL shader does not compile: ") +
                                              log);
    }
    return shader;
}

}  // namespace

RasterPresenter::RasterPresenter(Window& window) : _window(window) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    _program = glCreateProgram();
    glAttachShader(_program, vertex);
    glAttachShader(_program, fragment);
    glLinkProgram(_program);
    // Attached shaders are only marked for deletion here and go with the program, so neither the
    // failed link below nor the destructor has to delete them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(_program);
        throw Vorn::InvalidOperationException("the GL program does not link");
    }
    glGenVertexArrays(1, &_vertexArray);
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // GL's initial minifying filter reads mipmaps, and with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

RasterPresenter::~RasterPresenter() {
    glDeleteTextures(1, &_texture);
    glDeleteVertexArrays(1, &_vertexArray);
    glDeleteProgram(_program);
}

void RasterPresenter::Draw() {
    Bitmap picture = UI::CanvasRasterizer::RenderScreen();
    glViewport(0, 0, Screen::width(), Screen::height());
    // With blending left on, the picture's alpha would mix it with what the back buffer held.
    glDisable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width(), picture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.pixels().data());
    glUseProgram(_program);
    // The array holds no attributes: vertex ids 0 to 3 give the corners (0,0), (1,0), (0,1) and
    // (1,1), in strip order.
    glBindVertexArray(_vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    _drawCalls = 1;
}

void RasterPresenter::DrawFrame() {
    Draw();
    _window.Swap();
}

Bitmap RasterPresenter::ReadScreen() {
    // A swap may leave the back buffer undefined, so the frame is drawn again and read before any
    // swap.
    Draw();
    int width = Screen::width(), height = Screen::height();
    Bitmap bitmap(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.pixels().data());
    // GL reads the bottom row first; a Bitmap keeps the top row first.
    auto& pixels = bitmap.pixels();
    std::size_t row = static_cast<std::size_t>(width) * 4;
    // Half the rows suffice, as each step swaps a pair: with height 5, rows 0 and 4, then 1 and 3,
    // while row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    return bitmap;
}

}  // namespace Engine::Windowed
