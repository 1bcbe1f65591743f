#include "ui/UIElement.h"

namespace Vorn::Framework::UI {

const char* ToString(UIElement::ElementType type) {
    using T = UIElement::ElementType;
    switch (type) {
        case T::TEXT: return "TEXT";
        case T::BUTTON: return "BUTTON";
        case T::IMAGE: return "IMAGE";
        case T::RAWIMAGE: return "RAWIMAGE";
        case T::CANVAS: return "CANVAS";
        case T::SLIDER: return "SLIDER";
        case T::DROPDOWN: return "DROPDOWN";
        case T::GRID: return "GRID";
        case T::INPUTFIELD: return "INPUTFIELD";
        case T::TOGGLE: return "TOGGLE";
        case T::TOGGLEGROUP: return "TOGGLEGROUP";
        case T::ANIMATION: return "ANIMATION";
        case T::TRANSFORM: return "TRANSFORM";
        case T::ANIMATOR: return "ANIMATOR";
        case T::CAMERA: return "CAMERA";
        case T::NESTTEMPLATE: return "NESTTEMPLATE";
        case T::TEXTMESH: return "TEXTMESH";
        case T::RECTTRANSFORM: return "RECTTRANSFORM";
        case T::PARTICLESYSTEM: return "PARTICLESYSTEM";
        case T::VBUTTON: return "VBUTTON";
        case T::VSTICK: return "VSTICK";
    }
    return "UNKNOWN";
}

}  // namespace Vorn::Framework::UI
