#pragma once

#include "engine/Vector2.h"
#include "engine/input/IInputSource.h"

union SDL_Event;

namespace Engine::Windowed {

class Window;

// The window's mouse and keyboard as a device's touches and keys. The left
// button is one finger: pressed, dragged and lifted, it takes a device touch's
// way (TouchInput: the UI's event system first, then the gesture system). With Ctrl held
// a second finger mirrors the mouse across the window's centre (pinch by
// moving to or from it, twist by going round it); the wheel pinches two
// fingers beside the mouse; a touch screen's fingers are touches of their
// own. Typed text, an input method's composition (IME, shown in the field
// until it commits the text) and the editing keys go to the selected input field, every
// key to Input (GetKey, GetKeyDown, GetKeyUp) for the next frame.
// Closing the window asks the player to quit. Main thread only.
class WindowInput : public Input::IInputSource {
public:
    explicit WindowInput(Window& window) : _window(window) {}

    void Poll(int frame) override;
    // One event, as Poll hands each it takes from SDL's queue.
    void Handle(const SDL_Event& event);

    static constexpr int MOUSE_FINGER = 0;
    static constexpr int MIRROR_FINGER = 1;
    // A touch screen's finger n is finger FIRST_TOUCH_FINGER + n.
    static constexpr int FIRST_TOUCH_FINGER = 10;

private:
    Vector2 ScreenPoint(float x, float y) const;
    void Finger(const SDL_Event& event);
    Vector2 Mirror(Vector2 point) const;
    void WheelPinch(Vector2 at, float notches);
    void EndWheelPinch();

    Window& _window;
    bool _mouseDown = false;
    bool _mirrored = false;
    // The wheel's two fingers stay down while it turns and lift this many polls after.
    static constexpr int WHEEL_IDLE_POLLS = 6;
    bool _wheelDown = false;
    int _wheelIdle = 0;
    Vector2 _wheelCenter;
    float _wheelDistance = 0;
};

}  // namespace Engine::Windowed
