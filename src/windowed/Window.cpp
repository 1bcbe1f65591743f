/*
 * Opens the SDL window with its GL context and keeps the engine's Screen in step with its size.
 * The constructor acquires video, window and context in that order, and the destructor releases
 * them in reverse. Renderers that use the context must be destroyed before the window.
 */
#include "windowed/Window.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include "base/Exceptions.h"
#include "engine/Screen.h"

namespace Engine::Windowed {

Window::Window(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw Vorn::InvalidOperationException(std::string("no display to open a window on: ") +
                                              SDL_GetError());
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!_window) {
        // The message is copied before the cleanup, whose SDL calls could replace it. The
        // destructor does not run when a constructor throws, so each failure undoes the earlier
        // steps itself.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Vorn::InvalidOperationException("cannot open a window: " + reason);
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Vorn::InvalidOperationException("no OpenGL ES 3.0 context: " + reason);
    }
    // The game's own frame rate paces the loop, not the display.
    SDL_GL_SetSwapInterval(0);
    SDL_StartTextInput();
    int drawableWidth = width, drawableHeight = height;
    // The drawable may differ from the size asked for, so Screen takes the real one; the requested
    // size only seeds the variables.
    SDL_GL_GetDrawableSize(_window, &drawableWidth, &drawableHeight);
    Resized(drawableWidth, drawableHeight);
}

Window::~Window() {
    SDL_StopTextInput();
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::id() const {
    return static_cast<int>(SDL_GetWindowID(_window));
}

void Window::Resized(int width, int height) {
    // An empty size is ignored, and Screen and the viewport keep their last usable one.
    if (width <= 0 || height <= 0)
        return;
    if (width != Screen::width() || height != Screen::height())
        Screen::Resize(width, height);
    // Set even when Screen already had this size, since the context's viewport may still differ.
    glViewport(0, 0, width, height);
}

void Window::Swap() {
    SDL_GL_SwapWindow(_window);
}

}  // namespace Engine::Windowed
