#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace Engine::Windowed {

// A resizable desktop window with an OpenGL ES 3.0 context, sized as the
// engine's Screen; a resize reaches Screen as a device's turn would. Only one
// at a time. Opening fails with one InvalidOperationException line when there
// is no display or no GL context. Main thread only.
class Window {
public:
    Window(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return _window; }
    int id() const;
    // The drawable size changed to (width, height): Screen and the viewport follow.
    void Resized(int width, int height);
    void Swap();

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
};

}  // namespace Engine::Windowed
