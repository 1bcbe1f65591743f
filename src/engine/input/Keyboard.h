#pragma once

#include <set>

namespace Engine::Input {

// Keys by the engine's codes (printable keys by their lower-case character).
enum class KeyCode {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    F1 = 282,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
};

// The keys held and those pressed or released this frame, for scripts
// (GetKey, GetKeyDown, GetKeyUp). A backend reports presses between frames;
// the player's BeginFrame makes them this frame's, so a press is "down" for
// exactly the frame after it. Escape is also a phone's back button.
// Main thread only.
class Keyboard {
public:
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);

    static bool GetKey(KeyCode key) { return _held.count(key) > 0; }
    static bool GetKeyDown(KeyCode key) { return _downThisFrame.count(key) > 0; }
    static bool GetKeyUp(KeyCode key) { return _upThisFrame.count(key) > 0; }

    // Called by the player when a frame starts.
    static void BeginFrame();
    // Forgets every key (a new player).
    static void Reset();

private:
    static inline std::set<KeyCode> _held;
    static inline std::set<KeyCode> _pressed, _released;  // since the last frame began
    static inline std::set<KeyCode> _downThisFrame, _upThisFrame;
};

}  // namespace Engine::Input
