#pragma once

#include <string>

#include "engine/Vector2.h"

namespace Engine::Windowed {

class Window;

// Puts input into the window's SDL event queue as a user's mouse, fingers and
// keyboard would, so scripted runs and tests take the same way as real input
// (WindowInput reads the queue). Points are screen pixels, origin bottom left.
// Main thread only.
class EventPusher {
public:
    explicit EventPusher(const Window& window) : _window(window) {}

    void MouseDown(Vector2 point);
    void MouseMove(Vector2 point);
    void MouseUp(Vector2 point);
    // A left click: press and release at one point.
    void Click(Vector2 point);
    // A touch screen's finger `fingerId` (0, 1, ...).
    void FingerDown(int fingerId, Vector2 point);
    void FingerMove(int fingerId, Vector2 point);
    void FingerUp(int fingerId, Vector2 point);
    // Text typed as one text-input event.
    void Type(const std::string& text);
    // An input method's composition (IME) with its caret in code points, as
    // one text-editing event; empty when it ends. Long compositions are cut
    // to what the event holds, at a whole UTF-8 sequence.
    void Compose(const std::string& composition, int cursor);
    // A key pressed or released (an SDL key code such as SDLK_ESCAPE).
    void KeyDown(int keyCode);
    void KeyUp(int keyCode);

private:
    void Mouse(unsigned type, Vector2 point);
    void Finger(unsigned type, int fingerId, Vector2 point);
    void Key(unsigned type, int keyCode);

    const Window& _window;
};

}  // namespace Engine::Windowed
