#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/EnumNames.h"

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

template <>
struct Vorn::EnumNames<Vorn::Framework::UI::UIEventType> {
    using T = Vorn::Framework::UI::UIEventType;
    static constexpr std::pair<T, const char*> Members[] = {
        {T::None, "None"},
        {T::Default, "Default"},
        {T::PointerDown, "PointerDown"},
        {T::PointerUp, "PointerUp"},
        {T::PointerClick, "PointerClick"},
        {T::Drag, "Drag"},
        {T::BeginDrag, "BeginDrag"},
        {T::EndDrag, "EndDrag"},
        {T::BeginLongPress, "BeginLongPress"},
        {T::EndLongPress, "EndLongPress"},
        {T::InputValueChanged, "InputValueChanged"},
        {T::PointerDoubleClick, "PointerDoubleClick"}};
};

template <>
struct Vorn::EnumNames<Vorn::Framework::UI::UIWindowLayer> {
    using T = Vorn::Framework::UI::UIWindowLayer;
    static constexpr std::pair<T, const char*> Members[] = {{T::BaseLayer0, "BaseLayer0"},
                                                            {T::BaseLayer1, "BaseLayer1"},
                                                            {T::CommonLayer, "CommonLayer"},
                                                            {T::TopLayer0, "TopLayer0"},
                                                            {T::TopLayer1, "TopLayer1"}};
};
