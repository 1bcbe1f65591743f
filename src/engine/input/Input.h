/*
 * Defines the key codes, the store of key and pointer state that the game polls, and the table of
 * the codes' names. SetKey records whether a key is down and the frame in which that last changed;
 * the three GetKey queries derive held, pressed and released from those two values alone, so
 * nothing has to be cleared when a frame ends. The store is static, so the whole program shares
 * one set of keys and one pointer position, and Reset is what separates one run from the next.
 */
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/EnumNames.h"
#include "engine/Vector3.h"

namespace Engine::Input {

// The keys a game asks about; Escape is the phone's back button.
enum class KeyCode : std::int32_t {
    // The numbers are written out because callers may convert to and from integers; changing one
    // changes what such a conversion gives.
    None = 0,
    // From here to Delete the values are the ASCII codes of the keys, so a character can be cast
    // to its key.
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    // The digits are consecutive, so digit n is Alpha0 + n: 48 + 3 = 51 is Alpha3.
    Alpha0 = 48,
    Alpha1 = 49,
    Alpha2 = 50,
    Alpha3 = 51,
    Alpha4 = 52,
    Alpha5 = 53,
    Alpha6 = 54,
    Alpha7 = 55,
    Alpha8 = 56,
    Alpha9 = 57,
    // Letters use the lower-case codes. 'c' is 99 and casts to C, while 'C' is 67 and matches no
    // enumerator, so a character must be lowered first.
    A = 97,
    B = 98,
    C = 99,
    D = 100,
    E = 101,
    F = 102,
    G = 103,
    H = 104,
    I = 105,
    J = 106,
    K = 107,
    L = 108,
    M = 109,
    N = 110,
    O = 111,
    P = 112,
    Q = 113,
    R = 114,
    S = 115,
    T = 116,
    U = 117,
    V = 118,
    W = 119,
    X = 120,
    Y = 121,
    Z = 122,
    Delete = 127,
    // From here on the values lie above the ASCII range and cannot come from a plain character.
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    // The function keys are consecutive: Fn is 282 + n - 1, so F5 is 286.
    F1 = 282,
    F2 = 283,
    F3 = 284,
    F4 = 285,
    F5 = 286,
    F6 = 287,
    F7 = 288,
    F8 = 289,
    F9 = 290,
    F10 = 291,
    F11 = 292,
    F12 = 293,
    // In each of the three modifier pairs the right key comes just before the left one. The two
    // sides are separate keys, so a test for Shift has to ask for both.
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Menu = 319,
    // Mouse buttons are keys like the others: they go in through SetKey, and a held button makes
    // anyKey true. Button n is Mouse0 + n for n from 0 to 2.
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
};

// Keys and the mouse as the game reads them each frame. The engine has no
// keyboard of its own: a backend or a test injects key changes with SetKey, and
// a key counts as pressed or released in the frame (Time::frameCount) the
// change came in. Main thread only.
class Input {
public:
    // True in each frame from the press until the release. A key pressed in frame 10 and released
    // in frame 13 reads true in 10, 11 and 12.
    static bool GetKey(KeyCode key);
    // True only in the frame of the press, frame 10 in that example, however often it is asked
    // there.
    static bool GetKeyDown(KeyCode key);
    // True only in the frame of the release, frame 13 in that example. A key that goes down and up
    // within one frame reads as released and not as pressed, since only the last change is kept.
    static bool GetKeyUp(KeyCode key);
    // Tells whether a key is held now, not whether one was just pressed, so it stays true while
    // the key is down.
    static bool anyKey();
    static Vector3 mousePosition() { return _mousePosition; }

    // Injection: a key goes down or up now; the pointer moves to `position`.
    static void SetKey(KeyCode key, bool down);
    // A change a backend reports between frames (after one frame, before the
    // next): it counts as pressed or released in the next frame.
    static void SetKeyBeforeFrame(KeyCode key, bool down);
    // Takes effect at once and leaves no record of the frame, so a reader that wants the movement
    // must keep the previous position itself.
    static void SetMousePosition(Vector3 position) { _mousePosition = position; }
    // Forgets every key (between tests, at a new run).
    static void Reset();

private:
    // The last change of one key; earlier changes are overwritten.
    struct KeyState {
        bool down = false;
        // Stays -1 until the first real change. Releasing a key that was never pressed is no
        // change and leaves it so.
        std::int32_t changedFrame = -1;
    };
    // An entry appears at a key's first SetKey and stays after the release, since GetKeyUp needs
    // its frame; Reset removes it.
    static inline std::unordered_map<KeyCode, KeyState> _keys;
    static inline Vector3 _mousePosition;
};

}  // namespace Engine::Input

// Must be visible wherever the names of KeyCode are looked up, which is why it sits in the header
// beside the enum.
template <>
struct Vorn::EnumNames<Engine::Input::KeyCode> {
    using T = Engine::Input::KeyCode;
    // Filled by hand in the order of the enum. The compiler does not compare the two, so a new key
    // needs a row here as well. In T::T the first T is the alias and the second the letter key.
    static constexpr std::pair<T, const char*> Members[] = {{T::None, "None"},
                                                            {T::Backspace, "Backspace"},
                                                            {T::Tab, "Tab"},
                                                            {T::Return, "Return"},
                                                            {T::Escape, "Escape"},
                                                            {T::Space, "Space"},
                                                            {T::Alpha0, "Alpha0"},
                                                            {T::Alpha1, "Alpha1"},
                                                            {T::Alpha2, "Alpha2"},
                                                            {T::Alpha3, "Alpha3"},
                                                            {T::Alpha4, "Alpha4"},
                                                            {T::Alpha5, "Alpha5"},
                                                            {T::Alpha6, "Alpha6"},
                                                            {T::Alpha7, "Alpha7"},
                                                            {T::Alpha8, "Alpha8"},
                                                            {T::Alpha9, "Alpha9"},
                                                            {T::A, "A"},
                                                            {T::B, "B"},
                                                            {T::C, "C"},
                                                            {T::D, "D"},
                                                            {T::E, "E"},
                                                            {T::F, "F"},
                                                            {T::G, "G"},
                                                            {T::H, "H"},
                                                            {T::I, "I"},
                                                            {T::J, "J"},
                                                            {T::K, "K"},
                                                            {T::L, "L"},
                                                            {T::M, "M"},
                                                            {T::N, "N"},
                                                            {T::O, "O"},
                                                            {T::P, "P"},
                                                            {T::Q, "Q"},
                                                            {T::R, "R"},
                                                            {T::S, "S"},
                                                            {T::T, "T"},
                                                            {T::U, "U"},
                                                            {T::V, "V"},
                                                            {T::W, "W"},
                                                            {T::X, "X"},
                                                            {T::Y, "Y"},
                                                            {T::Z, "Z"},
                                                            {T::Delete, "Delete"},
                                                            {T::UpArrow, "UpArrow"},
                                                            {T::DownArrow, "DownArrow"},
                                                            {T::RightArrow, "RightArrow"},
                                                            {T::LeftArrow, "LeftArrow"},
                                                            {T::F1, "F1"},
                                                            {T::F2, "F2"},
                                                            {T::F3, "F3"},
                                                            {T::F4, "F4"},
                                                            {T::F5, "F5"},
                                                            {T::F6, "F6"},
                                                            {T::F7, "F7"},
                                                            {T::F8, "F8"},
                                                            {T::F9, "F9"},
                                                            {T::F10, "F10"},
                                                            {T::F11, "F11"},
                                                            {T::F12, "F12"},
                                                            {T::RightShift, "RightShift"},
                                                            {T::LeftShift, "LeftShift"},
                                                            {T::RightControl, "RightControl"},
                                                            {T::LeftControl, "LeftControl"},
                                                            {T::RightAlt, "RightAlt"},
                                                            {T::LeftAlt, "LeftAlt"},
                                                            {T::Menu, "Menu"},
                                                            {T::Mouse0, "Mouse0"},
                                                            {T::Mouse1, "Mouse1"},
                                                            {T::Mouse2, "Mouse2"}};
};
