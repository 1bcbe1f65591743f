#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ui/UIEventType.h"

namespace Engine {
class Component;
}

namespace Vorn::Framework::UI {

// One declared element of a window: a named reference to a widget inside the
// window's tree, what kind of widget it is, which of its events goes to the
// scripts (under eventId, set when the facade wires it) and a tag the scripts
// choose that every event of the element carries. The reference is not owned:
// the window's tree owns its components. Main thread only.
class UIElement {
public:
    enum class ElementType : std::int32_t {
        TEXT = 0,
        BUTTON = 1,
        IMAGE = 2,
        RAWIMAGE = 3,
        CANVAS = 4,
        SLIDER = 5,
        DROPDOWN = 6,
        GRID = 7,
        INPUTFIELD = 8,
        TOGGLE = 9,
        TOGGLEGROUP = 10,
        ANIMATION = 11,
        TRANSFORM = 12,
        ANIMATOR = 13,
        CAMERA = 14,
        NESTTEMPLATE = 15,
        TEXTMESH = 16,
        RECTTRANSFORM = 17,
        PARTICLESYSTEM = 18,
        VBUTTON = 19,
        VSTICK = 20,
    };

    UIElement() = default;
    UIElement(std::string name, ElementType type, UIEventType eventType)
        : type(type), name(std::move(name)), eventType(eventType) {}

    std::shared_ptr<Engine::Component> reference() const { return _reference.lock(); }
    void SetReference(const std::shared_ptr<Engine::Component>& component) {
        _reference = component;
    }
    void SetTag(std::any value) { tag = std::move(value); }
    bool HasEvent() const { return eventType != UIEventType::None; }

    ElementType type = ElementType::BUTTON;
    std::string name;
    std::string eventId;
    UIEventType eventType = UIEventType::None;
    std::any tag;

private:
    std::weak_ptr<Engine::Component> _reference;
};

// The kind's name ("BUTTON"), or "UNKNOWN" for a value outside the named set.
const char* ToString(UIElement::ElementType type);

}  // namespace Vorn::Framework::UI

template <>
struct Vorn::EnumNames<Vorn::Framework::UI::UIElement::ElementType> {
    using T = Vorn::Framework::UI::UIElement::ElementType;
    static constexpr std::pair<T, const char*> Members[] = {{T::TEXT, "TEXT"},
                                                            {T::BUTTON, "BUTTON"},
                                                            {T::IMAGE, "IMAGE"},
                                                            {T::RAWIMAGE, "RAWIMAGE"},
                                                            {T::CANVAS, "CANVAS"},
                                                            {T::SLIDER, "SLIDER"},
                                                            {T::DROPDOWN, "DROPDOWN"},
                                                            {T::GRID, "GRID"},
                                                            {T::INPUTFIELD, "INPUTFIELD"},
                                                            {T::TOGGLE, "TOGGLE"},
                                                            {T::TOGGLEGROUP, "TOGGLEGROUP"},
                                                            {T::ANIMATION, "ANIMATION"},
                                                            {T::TRANSFORM, "TRANSFORM"},
                                                            {T::ANIMATOR, "ANIMATOR"},
                                                            {T::CAMERA, "CAMERA"},
                                                            {T::NESTTEMPLATE, "NESTTEMPLATE"},
                                                            {T::TEXTMESH, "TEXTMESH"},
                                                            {T::RECTTRANSFORM, "RECTTRANSFORM"},
                                                            {T::PARTICLESYSTEM, "PARTICLESYSTEM"},
                                                            {T::VBUTTON, "VBUTTON"},
                                                            {T::VSTICK, "VSTICK"}};
};
