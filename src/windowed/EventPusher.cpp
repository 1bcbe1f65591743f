/*
 * Builds SDL events for the left mouse button, fingers, text, compositions and keys, and puts them
 * in SDL's queue as if the window had received them. The public calls pick an event type and leave
 * the rest to a shared builder, which turns a point with its origin at the bottom left into SDL's
 * top-left form. Each event starts zeroed and carries the window's id. A gesture is just the order
 * in which the caller makes its calls: down, moves, up.
 */
#include "windowed/EventPusher.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Screen.h"
#include "windowed/Window.h"

namespace Engine::Windowed {

namespace {

// The touch device pushed fingers claim to come from.
constexpr SDL_TouchID PUSHED_TOUCH_DEVICE = 1;

// Screen pixels (origin bottom left, pixel centres at .5) to the window's (origin top left).
float WindowX(Vector2 point) {
    // The leftmost pixel's centre, 0.5, becomes 0.
    return point.x - 0.5f;
}
float WindowY(Vector2 point) {
    // With a height of 720, the bottom row's centre 0.5 gives 719 and the top row's 719.5 gives 0.
    return static_cast<float>(Screen::height()) - point.y - 0.5f;
}

}  // namespace

void EventPusher::Mouse(unsigned type, Vector2 point) {
    SDL_Event event{};
    event.type = type;
    // The window pixel the point lies in.
    int x = static_cast<int>(std::floor(point.x));
    // Flipped before rounding down: height 720 and y 0.5 give 719.5, so row 719, the lowest.
    int y = static_cast<int>(std::floor(static_cast<float>(Screen::height()) - point.y));
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = static_cast<Uint32>(_window.id());
        event.motion.x = x, event.motion.y = y;
        // A move is reported with the left button held, so it reads as a drag.
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.windowID = static_cast<Uint32>(_window.id());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x, event.button.y = y;
    }
    SDL_PushEvent(&event);
}

void EventPusher::MouseDown(Vector2 point) {
    Mouse(SDL_MOUSEBUTTONDOWN, point);
}
void EventPusher::MouseMove(Vector2 point) {
    Mouse(SDL_MOUSEMOTION, point);
}
void EventPusher::MouseUp(Vector2 point) {
    Mouse(SDL_MOUSEBUTTONUP, point);
}

void EventPusher::Click(Vector2 point) {
    MouseDown(point);
    MouseUp(point);
}

void EventPusher::Finger(unsigned type, int fingerId, Vector2 point) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = PUSHED_TOUCH_DEVICE;
    event.tfinger.fingerId = fingerId;
    // SDL gives finger positions as fractions of the window: x 640.5 at width 1280 is pixel 640,
    // so 0.5.
    event.tfinger.x = WindowX(point) / static_cast<float>(Screen::width());
    event.tfinger.y = WindowY(point) / static_cast<float>(Screen::height());
    event.tfinger.pressure = 1;
    event.tfinger.windowID = static_cast<Uint32>(_window.id());
    SDL_PushEvent(&event);
}

void EventPusher::FingerDown(int fingerId, Vector2 point) {
    Finger(SDL_FINGERDOWN, fingerId, point);
}
void EventPusher::FingerMove(int fingerId, Vector2 point) {
    Finger(SDL_FINGERMOTION, fingerId, point);
}
void EventPusher::FingerUp(int fingerId, Vector2 point) {
    Finger(SDL_FINGERUP, fingerId, point);
}

void EventPusher::Type(const std::string& text) {
    // A text event holds a short piece; longer text goes in several, split
    // between UTF-8 sequences.
    std::size_t at = 0;
    while (at < text.size()) {
        // One byte is kept back for the terminating zero, which the zeroed event already holds.
        std::size_t length = std::min(text.size() - at, sizeof(SDL_TextInputEvent::text) - 1);
        // Bytes of the form 10xxxxxx continue a sequence, so a cut before one moves back to the
        // sequence's first byte. If a three-byte character starts at byte 30 and the cut falls at
        // 31, the piece ends at 30 and the character opens the next.
        while (at + length < text.size() &&
               (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            --length;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = static_cast<Uint32>(_window.id());
        std::memcpy(event.text.text, text.data() + at, length);
        SDL_PushEvent(&event);
        at += length;
    }
}

void EventPusher::Compose(const std::string& composition, int cursor) {
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = static_cast<Uint32>(_window.id());
    // Cut by the same rule as in Type, but the rest is dropped: an editing event states the whole
    // composition, so a second one would replace the first.
    std::size_t length = std::min(composition.size(), sizeof(SDL_TextEditingEvent::text) - 1);
    while (length < composition.size() &&
           (static_cast<unsigned char>(composition[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(event.edit.text, composition.data(), length);
    event.edit.start = cursor;
    event.edit.length = 0;
    SDL_PushEvent(&event);
}

void EventPusher::Key(unsigned type, int keyCode) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = static_cast<Uint32>(_window.id());
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keyCode;
    // The scancode is looked up in the current keyboard layout.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(keyCode);
    SDL_PushEvent(&event);
}

void EventPusher::KeyDown(int keyCode) {
    Key(SDL_KEYDOWN, keyCode);
}
void EventPusher::KeyUp(int keyCode) {
    Key(SDL_KEYUP, keyCode);
}

}  // namespace Engine::Windowed
