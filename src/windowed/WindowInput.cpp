/*
 * Turns SDL's events into the engine's touches, keys and text. Poll drains the event queue through
 * Handle, which treats the left mouse button as a finger, with a mirrored second one under Ctrl,
 * and passes real fingers to Finger. The wheel has no release event, so WheelPinch puts two
 * fingers down and Poll lifts them after enough polls without a notch. Positions pass through
 * ScreenPoint first, so the engine sees coordinates that count from the bottom left.
 */
#include "windowed/WindowInput.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <optional>

#include "engine/Player.h"
#include "engine/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/EventSystem.h"
#include "windowed/Window.h"

namespace Engine::Windowed {

namespace {

// The wheel's fingers start this far apart; each notch scales their distance.
constexpr float WHEEL_START_DISTANCE = 200;
// Raised to the power of the notches: from 200, one notch up gives 220 and a second 242, while one
// down gives about 182.
constexpr float WHEEL_NOTCH_FACTOR = 1.1f;
// The pinch uses this id and the next one, 2 and 3; other sources of touches must keep clear of
// both.
constexpr int WHEEL_FIRST_FINGER = 2;

// The engine's code of an SDL key; nothing for keys it does not name.
std::optional<Input::KeyCode> KeyOf(SDL_Keycode key) {
    using Input::KeyCode;
    // Printable keys, Return, Escape, Backspace, Tab and Delete share their codes.
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE ||
        key == SDLK_RETURN || key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_TAB ||
        key == SDLK_DELETE)
        return static_cast<KeyCode>(key);
    // Relies on both enumerations numbering F1 to F12 without gaps: F5 is 4 past F1 in each.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        default:
            return std::nullopt;
    }
}

}  // namespace

// The idle count rises after the events are handled, so the poll that brings a notch already
// counts as 1. The pinch ends in the poll where the count reaches WHEEL_IDLE_POLLS.
void WindowInput::Poll(int) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
    if (_wheelDown && ++_wheelIdle >= WHEEL_IDLE_POLLS)
        EndWheelPinch();
}

Vector2 WindowInput::ScreenPoint(float x, float y) const {
    // SDL counts from the top-left corner, the screen from the bottom left.
    return {x + 0.5f, static_cast<float>(Screen::height()) - y - 0.5f};
}

// Reflects the point through the screen's centre, so the two fingers pinch and turn about it: at
// 1280 by 720, (100.5, 200.5) gives (1179.5, 519.5).
Vector2 WindowInput::Mirror(Vector2 point) const {
    return Vector2{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())} -
           point;
}

void WindowInput::Handle(const SDL_Event& event) {
    // Looked up for each event, as handling an earlier one may change the current event system. It
    // may be null, and then only the UI's share of the event is skipped.
    auto ui = UI::EventSystem::current();
    switch (event.type) {
        case SDL_QUIT:
            if (auto* player = Player::Current())
                player->RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this event for resizes made by the program as well as by the user.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                _window.Resized(event.window.data1, event.window.data2);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Finger(event);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            // A touch screen's fingers come as finger events too; their mouse copies are dropped.
            if (event.button.which == SDL_TOUCH_MOUSEID)
                break;
            // Other buttons are ignored, and a press while the finger is down must not put it down
            // twice.
            if (event.button.button != SDL_BUTTON_LEFT || _mouseDown)
                break;
            Vector2 point =
                ScreenPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            _mouseDown = true;
            // Ctrl is read only at the press. Pressing or releasing it during the drag changes
            // nothing, so the second finger gets an Up exactly when it had a Down.
            _mirrored = (SDL_GetModState() & KMOD_CTRL) != 0;
            Input::TouchInput::Down(MOUSE_FINGER, point);
            if (_mirrored)
                Input::TouchInput::Down(MIRROR_FINGER, Mirror(point));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            Vector2 point =
                ScreenPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            if (!_mouseDown) {
                // A mouse that hovers: the UI's pointer moves, no finger is down.
                if (ui)
                    ui->PointerMove(MOUSE_FINGER, point);
                break;
            }
            if (_mirrored) {
                // Both fingers go in one call, so the pair moves together and not one after the
                // other.
                Input::TouchInput::Moves({{MOUSE_FINGER, point}, {MIRROR_FINGER, Mirror(point)}});
            } else {
                Input::TouchInput::Moves({{MOUSE_FINGER, point}});
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID)
                break;
            // A release without a press seen here is dropped, since no finger is down to lift.
            if (event.button.button != SDL_BUTTON_LEFT || !_mouseDown)
                break;
            Vector2 point =
                ScreenPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            _mouseDown = false;
            Input::TouchInput::Up(MOUSE_FINGER, point);
            if (_mirrored)
                Input::TouchInput::Up(MIRROR_FINGER, Mirror(point));
            _mirrored = false;
            break;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            // The pointer's place is asked of SDL here rather than read from the wheel event.
            SDL_GetMouseState(&x, &y);
            // The precise value keeps fractions of a notch from smooth wheels; the whole count
            // serves when it is 0.
            float notches = event.wheel.preciseY != 0 ? event.wheel.preciseY
                                                      : static_cast<float>(event.wheel.y);
            // A flipped wheel reports its direction reversed, so the sign is turned back.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            WheelPinch(ScreenPoint(static_cast<float>(x), static_cast<float>(y)), notches);
            break;
        }
        case SDL_TEXTINPUT:
            if (ui)
                ui->TypeText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            if (ui)
                ui->ComposeText(event.edit.text, event.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            // A composition too long for the plain event; its text is ours to free.
            if (ui)
                ui->ComposeText(event.editExt.text ? event.editExt.text : "", event.editExt.start);
            // Freed outside the check, so the text is released even when no UI takes it.
            SDL_free(event.editExt.text);
            break;
        case SDL_KEYUP:
            if (auto key = KeyOf(event.key.keysym.sym))
                Input::Input::SetKeyBeforeFrame(*key, false);
            break;
        case SDL_KEYDOWN:
            // Key state is set before the UI check, so the game hears keys without an event
            // system. Characters do not come this way: they arrive as text events, and only the
            // editing keys below go to the UI from here. SDL repeats this event while a key is
            // held, so a held Backspace keeps deleting.
            if (auto key = KeyOf(event.key.keysym.sym))
                Input::Input::SetKeyBeforeFrame(*key, true);
            if (!ui)
                break;
            if (event.key.keysym.sym == SDLK_BACKSPACE)
                ui->PressKey(UI::TextInputKey::Backspace);
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                ui->PressKey(UI::TextInputKey::Return);
            if (event.key.keysym.sym == SDLK_ESCAPE)
                ui->PressKey(UI::TextInputKey::Escape);
            break;
        default:
            break;
    }
}

void WindowInput::Finger(const SDL_Event& event) {
    // SDL gives touch positions as fractions of the window, so they are scaled to pixels before
    // the conversion.
    Vector2 point = ScreenPoint(event.tfinger.x * static_cast<float>(Screen::width()),
                                event.tfinger.y * static_cast<float>(Screen::height()));
    // The offset sets SDL's finger ids apart from the ids used for the mouse.
    int finger = FIRST_TOUCH_FINGER + static_cast<int>(event.tfinger.fingerId);
    if (event.type == SDL_FINGERDOWN) {
        Input::TouchInput::Down(finger, point);
    } else if (event.type == SDL_FINGERMOTION) {
        Input::TouchInput::Moves({{finger, point}});
    } else {
        Input::TouchInput::Up(finger, point);
    }
}

void WindowInput::WheelPinch(Vector2 at, float notches) {
    // A purely sideways scroll has no notches; it neither starts a pinch nor keeps one alive.
    if (notches == 0)
        return;
    Vector2 half{WHEEL_START_DISTANCE / 2, 0};
    if (!_wheelDown) {
        _wheelDown = true;
        // The centre is fixed by the first notch, so moving the pointer during the pinch does not
        // drag it along.
        _wheelCenter = at;
        _wheelDistance = WHEEL_START_DISTANCE;
        // The fingers land at the starting distance, 100 to each side, before the first notch
        // moves them. One notch up then puts them at 110, which gives the engine a change of
        // distance to measure.
        Input::TouchInput::Down(WHEEL_FIRST_FINGER, at - half);
        Input::TouchInput::Down(WHEEL_FIRST_FINGER + 1, at + half);
    }
    _wheelIdle = 0;
    _wheelDistance *= std::pow(WHEEL_NOTCH_FACTOR, notches);
    Vector2 offset{_wheelDistance / 2, 0};
    Input::TouchInput::Moves({{WHEEL_FIRST_FINGER, _wheelCenter - offset},
                              {WHEEL_FIRST_FINGER + 1, _wheelCenter + offset}});
}

// Lifts the fingers where the last move left them, so the release adds no motion. Call it only
// while the pinch is down; the next notch then starts afresh, with a new centre and distance.
void WindowInput::EndWheelPinch() {
    Vector2 offset{_wheelDistance / 2, 0};
    Input::TouchInput::Up(WHEEL_FIRST_FINGER, _wheelCenter - offset);
    Input::TouchInput::Up(WHEEL_FIRST_FINGER + 1, _wheelCenter + offset);
    _wheelDown = false;
}

}  // namespace Engine::Windowed
