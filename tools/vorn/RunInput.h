#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Vector2.h"
#include "engine/input/IInputSource.h"
#include "engine/input/TouchScript.h"

namespace Vorn::Tools {

// The input `vorn run` plays into a game: clicks on objects by name, text
// typed into input fields, and touch gestures (drags, pinches, twists)
// started on an object's centre on screen. Each waits until its object is
// shown and its frame has come. Every touch takes the way a device's touches
// take (TouchInput: the UI first, then the gestures); clicks and typing come
// as soon as they can, gestures one after another in the order given, one
// frame of touches per frame. Main thread only.
class RunInput : public Engine::Input::IInputSource {
public:
    // Parse the forms of the command line; ArgumentException for a bad one.
    // NAME[@FRAME]
    void AddClick(const std::string& spec);
    // NAME,DX,DY[@FRAME]: one finger moved by (DX, DY) pixels, then lifted.
    void AddDrag(const std::string& spec);
    // NAME,FACTOR[@FRAME]: two fingers moving apart to FACTOR times their distance.
    void AddPinch(const std::string& spec);
    // NAME,DEGREES[@FRAME]: two fingers turning counter-clockwise by DEGREES.
    void AddTwist(const std::string& spec);
    // NAME,TEXT[@FRAME]: a tap on the input field NAME, then TEXT typed into it.
    void AddType(const std::string& spec);

    // Where scripted input goes instead of straight into the engine (a
    // window's event queue, so it takes the way real input takes).
    class Delivery {
    public:
        virtual ~Delivery() = default;
        virtual void Click(Engine::Vector2 point) = 0;
        virtual void Type(const std::string& text) = 0;
        // One frame of a gesture's touches.
        virtual void Touches(const std::vector<Engine::Input::TouchScript::Event>& events) = 0;
    };
    // null: the engine's touch input. The delivery outlives the input.
    void SetDelivery(Delivery* delivery) { _delivery = delivery; }

    // Plays what is due after `frame` frames.
    void Poll(int frame) override;
    bool Done() const {
        return _clicks.empty() && _typings.empty() && _untyped.empty() && _gestures.empty();
    }
    // What never came to be played, one line each.
    std::vector<std::string> Missed() const;

private:
    enum class Kind { Drag, Pinch, Twist };
    struct Pending {
        std::string name;
        int frame = 0;
    };
    struct Gesture : Pending {
        Kind kind = Kind::Drag;
        std::vector<float> values;
        std::string spec;
        std::unique_ptr<Engine::Input::TouchScript> script;  // once started
        int played = 0;
    };
    struct Typing : Pending {
        std::string text;
    };

    static Pending ParseTarget(const std::string& spec, const std::string& option,
                               std::string* rest);
    void AddGesture(Kind kind, const std::string& spec, std::size_t valueCount, const char* option,
                    const char* form);
    void InjectClicks(int frame);
    void InjectTypings(int frame);
    void InjectGesture(int frame);
    static Engine::Input::TouchScript ScriptOf(const Gesture& gesture, Engine::Vector2 center);

    Delivery* _delivery = nullptr;
    std::vector<Pending> _clicks;
    std::vector<Typing> _typings;
    std::vector<std::string> _untyped;  // typings whose tap selected no field
    std::vector<Gesture> _gestures;
};

}  // namespace Vorn::Tools
