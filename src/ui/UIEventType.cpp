#include "ui/UIEventType.h"

namespace Vorn::Framework::UI {

std::string ToString(UIEventType type) {
    switch (type) {
        case UIEventType::None: return "None";
        case UIEventType::Default: return "Default";
        case UIEventType::PointerDown: return "PointerDown";
        case UIEventType::PointerUp: return "PointerUp";
        case UIEventType::PointerClick: return "PointerClick";
        case UIEventType::Drag: return "Drag";
        case UIEventType::BeginDrag: return "BeginDrag";
        case UIEventType::EndDrag: return "EndDrag";
        case UIEventType::BeginLongPress: return "BeginLongPress";
        case UIEventType::EndLongPress: return "EndLongPress";
        case UIEventType::InputValueChanged: return "InputValueChanged";
        case UIEventType::PointerDoubleClick: return "PointerDoubleClick";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace Vorn::Framework::UI
