/*
 * Gives the event part of element ids; an unnamed 999 becomes "999".
 */
#include "ui/UIEventType.h"

namespace Vorn::Framework::UI {

std::string ToString(UIEventType type) {
    if (auto name = EnumName(type))
        return std::string(*name);
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace Vorn::Framework::UI
