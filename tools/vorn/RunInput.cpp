/*
 * Turns command-line specs for clicks, typing and gestures into queued entries and plays them into
 * a running game. The Add methods parse and queue; each Poll then injects what is due and whose
 * object is shown. Clicks and typings leave their queue once injected, while the front gesture
 * stays until its last frame of touches is sent. Touches and text go to the delivery when one is
 * set, otherwise straight to the engine. Whatever is still queued, plus typings whose tap selected
 * nothing, is what Missed reports.
 */
#include "RunInput.h"

#include <cmath>
#include <sstream>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/EventSystem.h"

namespace Vorn::Tools {

namespace {

// Frames a gesture's fingers take to move.
constexpr int GESTURE_FRAMES = 10;
// Two fingers start this far apart (pinch) or from the centre (twist), in pixels.
constexpr float PINCH_DISTANCE = 200;
constexpr float TWIST_RADIUS = 100;
// The finger of clicks and taps for typing: apart from a gesture's fingers 0 and 1.
constexpr int TAP_FINGER = 10;

// The object of that name when it is shown, else null.
std::shared_ptr<Engine::SceneObject> Shown(const std::string& name) {
    auto target = Engine::SceneObject::Find(name);
    // A hidden object gives null just like a missing one, so callers simply try again on a later
    // frame.
    return target && target->activeInHierarchy() ? target : nullptr;
}

}  // namespace

// Splits a spec at its last '@' into a name part and a frame, which stays 0 without an '@'. When
// rest is given, the name part is split again at its first comma: "Map,40,-10@30" gives the name
// "Map", the rest "40,-10" and frame 30.
RunInput::Pending RunInput::ParseTarget(const std::string& spec, const std::string& option,
                                        std::string* rest) {
    auto at = spec.rfind('@');
    Pending pending{spec.substr(0, at), 0};
    if (at != std::string::npos) {
        try {
            std::size_t used = 0;
            pending.frame = std::stoi(spec.substr(at + 1), &used);
            // stoi stops at the first character that isn't part of the number, so the used count
            // shows whether the whole tail was read. For "Ok@12x" the tail has 3 characters but
            // used is 2, and the frame becomes -1, the mark for a bad one.
            if (used != spec.size() - at - 1)
                pending.frame = -1;
        } catch (const std::exception&) {
            pending.frame = -1;
        }
        if (pending.frame < 0)
            throw ArgumentException(option + ": '" + spec + "' has no frame number after '@'.");
    }
    if (rest) {
        auto comma = pending.name.find(',');
        *rest = comma == std::string::npos ? "" : pending.name.substr(comma + 1);
        pending.name = pending.name.substr(0, comma);
    }
    // Tested after the comma split, so that ",5,5" is refused as well as "@5".
    if (pending.name.empty())
        throw ArgumentException(option + " needs an object name, not '" + spec + "'.");
    return pending;
}

void RunInput::AddClick(const std::string& spec) {
    _clicks.push_back(ParseTarget(spec, "--click", nullptr));
}

void RunInput::AddType(const std::string& spec) {
    // The text may hold '@' and ','; a trailing @ with digits only is the frame.
    std::string body = spec;
    Typing typing;
    auto at = spec.rfind('@');
    // At least one digit and nothing else must follow the last '@'. "Name,me@home" therefore keeps
    // its '@' as text and has frame 0, while "Name,me@home@20" types "me@home" from frame 20 on.
    if (at != std::string::npos && at + 1 < spec.size() &&
        spec.find_first_not_of("0123456789", at + 1) == std::string::npos) {
        // The digits alone: the name comes from before the comma below.
        try {
            // The tail is known to be digits, so stoi fails here only when the number is too large
            // for an int.
            typing.frame = std::stoi(spec.substr(at + 1));
        } catch (const std::exception&) {
            throw ArgumentException("--type: '" + spec + "' has no frame number after '@'.");
        }
        body = spec.substr(0, at);
    }
    // The first comma ends the name and later ones belong to the text. The text may be empty, the
    // name may not.
    auto comma = body.find(',');
    if (comma == std::string::npos || comma == 0)
        throw ArgumentException("--type needs NAME,TEXT[@FRAME], not '" + spec + "'.");
    typing.name = body.substr(0, comma);
    typing.text = body.substr(comma + 1);
    _typings.push_back(std::move(typing));
}

void RunInput::AddGesture(Kind kind, const std::string& spec, std::size_t valueCount,
                          const char* option, const char* form) {
    std::string rest;
    Gesture gesture;
    // Assigns only the Pending part of the gesture; its kind, values and script keep their
    // defaults.
    static_cast<Pending&>(gesture) = ParseTarget(spec, option, &rest);
    std::stringstream values(rest);
    std::string value;
    // One bad value empties the list and ends the loop, so the count check below reports it. With
    // "40,x" the 40 is stored, stof throws on "x", and the size is 0 instead of 2. The isfinite
    // test is needed because stof accepts "nan" and "inf".
    while (std::getline(values, value, ',')) {
        try {
            std::size_t used = 0;
            gesture.values.push_back(std::stof(value, &used));
            if (used != value.size() || !std::isfinite(gesture.values.back()))
                gesture.values.clear();
        } catch (const std::exception&) {
            gesture.values.clear();
        }
        if (gesture.values.empty())
            break;
    }
    if (gesture.values.size() != valueCount) {
        throw ArgumentException(std::string(option) + " needs " + form + ", not '" + spec + "'.");
    }
    // The factor scales the distance between the fingers, so 0 or less would make them meet or
    // cross. Reading values[0] relies on the count check above.
    if (kind == Kind::Pinch && gesture.values[0] <= 0) {
        throw ArgumentException(std::string(option) + ": the factor must be above 0, not '" + spec +
                                "'.");
    }
    gesture.kind = kind;
    // Drops the leading dashes, giving for example "drag Map,40,-10@30" for the log and for
    // Missed.
    gesture.spec = std::string(option).substr(2) + " " + spec;
    _gestures.push_back(std::move(gesture));
}

void RunInput::AddDrag(const std::string& spec) {
    AddGesture(Kind::Drag, spec, 2, "--drag", "NAME,DX,DY[@FRAME]");
}
void RunInput::AddPinch(const std::string& spec) {
    AddGesture(Kind::Pinch, spec, 1, "--pinch", "NAME,FACTOR[@FRAME]");
}
void RunInput::AddTwist(const std::string& spec) {
    AddGesture(Kind::Twist, spec, 1, "--twist", "NAME,DEGREES[@FRAME]");
}

void RunInput::Poll(int frame) {
    // Typing before clicks: a click that follows (a "log in" button) ends the edit.
    InjectTypings(frame);
    InjectClicks(frame);
    InjectGesture(frame);
}

void RunInput::InjectClicks(int frame) {
    for (auto it = _clicks.begin(); it != _clicks.end();) {
        // A click whose frame has passed stays due until its object is shown. One that has to wait
        // doesn't hold up those after it, so clicks may play out of order.
        auto target = it->frame <= frame ? Shown(it->name) : nullptr;
        if (!target) {
            ++it;
            continue;
        }
        Engine::Debug::Log("[vorn] click " + it->name + " after frame " + std::to_string(frame));
        Engine::Vector2 center = Engine::UI::EventSystem::ScreenCenterOf(*target);
        if (_delivery) {
            _delivery->Click(center);
        } else {
            Engine::Input::TouchInput::Tap(TAP_FINGER, center);
        }
        it = _clicks.erase(it);
    }
}

void RunInput::InjectTypings(int frame) {
    auto events = Engine::UI::EventSystem::current();
    for (auto it = _typings.begin(); it != _typings.end();) {
        // Without a current event system typings wait, which also keeps events non-null for the
        // calls below.
        auto target = events && it->frame <= frame ? Shown(it->name) : nullptr;
        if (!target) {
            ++it;
            continue;
        }
        // A finger taps the field, which takes the keyboard, then the text comes in.
        Engine::Debug::Log("[vorn] type into " + it->name + " after frame " +
                           std::to_string(frame));
        Engine::Vector2 center = Engine::UI::EventSystem::ScreenCenterOf(*target);
        if (_delivery) {
            // Queued with the click, the text reaches the field the click selects.
            _delivery->Click(center);
            _delivery->Type(it->text);
            it = _typings.erase(it);
            continue;
        }
        Engine::Input::TouchInput::Tap(TAP_FINGER, center);
        // The selection is compared right after the tap. If something else has it, the typing is
        // dropped without another try, and since nothing empties _untyped, Done stays false from
        // then on. The delivery path above makes no such check.
        if (events->currentSelectedGameObject() != target)
            _untyped.push_back("could not type into '" + it->name + "': a tap did not select it");
        else
            events->TypeText(it->text);
        it = _typings.erase(it);
    }
}

Engine::Input::TouchScript RunInput::ScriptOf(const Gesture& gesture, Engine::Vector2 center) {
    Engine::Input::TouchScript script;
    switch (gesture.kind) {
        case Kind::Drag:
            script.Drag(0, center, center + Engine::Vector2{gesture.values[0], gesture.values[1]},
                        GESTURE_FRAMES);
            break;
        case Kind::Pinch:
            // A factor of 1.5 moves the fingers from 200 to 300 pixels apart, and one of 0.5
            // brings them to 100.
            script.Pinch(center, PINCH_DISTANCE, PINCH_DISTANCE * gesture.values[0],
                         GESTURE_FRAMES);
            break;
        case Kind::Twist:
            script.Twist(center, TWIST_RADIUS, 0, gesture.values[0], GESTURE_FRAMES);
            break;
    }
    return script;
}

// Works on the front gesture only, so one whose object isn't shown holds back those behind it. The
// script is built once, from the object's centre at that moment; if the object moves or hides
// later, the touches keep their course.
void RunInput::InjectGesture(int frame) {
    if (_gestures.empty())
        return;
    Gesture& gesture = _gestures.front();
    if (!gesture.script) {
        auto target = gesture.frame <= frame ? Shown(gesture.name) : nullptr;
        if (!target)
            return;
        Engine::Vector2 center = Engine::UI::EventSystem::ScreenCenterOf(*target);
        Engine::Debug::Log("[vorn] " + gesture.spec.substr(0, gesture.spec.find('@')) +
                           " after frame " + std::to_string(frame));
        gesture.script = std::make_unique<Engine::Input::TouchScript>(ScriptOf(gesture, center));
    }
    if (_delivery) {
        _delivery->Touches(gesture.script->frame(gesture.played++));
    } else {
        gesture.script->InjectFrame(gesture.played++);
    }
    // Erasing invalidates the gesture reference, so this has to stay the last step. The next
    // gesture starts with the next Poll at the earliest.
    if (gesture.played == gesture.script->frameCount())
        _gestures.erase(_gestures.begin());
}

std::vector<std::string> RunInput::Missed() const {
    std::vector<std::string> lines;
    for (const auto& click : _clicks) {
        lines.push_back("never clicked '" + click.name + "': no such object was shown");
    }
    for (const auto& typing : _typings) {
        lines.push_back("never typed into '" + typing.name + "': no such object was shown");
    }
    lines.insert(lines.end(), _untyped.begin(), _untyped.end());
    for (const auto& gesture : _gestures) {
        // A script exists only once a gesture has started, which tells one cut short from one that
        // never began.
        lines.push_back(gesture.script ? "the game ended during '" + gesture.spec + "'"
                                       : "never played '" + gesture.spec + "': '" + gesture.name +
                                             "' was not shown");
    }
    return lines;
}

}  // namespace Vorn::Tools
