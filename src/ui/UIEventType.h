#pragma once

#include <cstdint>
#include <string>

namespace Vorn::Framework::UI {

// Which event of a widget an element sends to the scripts. The pointer kinds
// are the event trigger's kinds plus 100.
enum class UIEventType : std::int32_t {
    None = 0,
    Default = 1,
    PointerDown = 102,
    PointerUp = 103,
    PointerClick = 104,
    Drag = 105,
    BeginDrag = 113,
    EndDrag = 114,
    BeginLongPress = 115,
    EndLongPress = 116,
    InputValueChanged = 117,
    PointerDoubleClick = 204,
};

// The value's name ("PointerDown"), or its decimal number for a value outside the named set.
std::string ToString(UIEventType type);

// Window layers the scripts stack windows on.
enum class UIWindowLayer : std::int32_t {
    BaseLayer0 = 1,
    BaseLayer1 = 2,
    CommonLayer = 10,
    TopLayer0 = 20,
    TopLayer1 = 21,
};

}  // namespace Vorn::Framework::UI
