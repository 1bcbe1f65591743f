#include "ui/UIElement.h"

namespace Vorn::Framework::UI {

const char* ToString(UIElement::ElementType type) {
    // The names are literals, so the view's data is a terminated string.
    auto name = EnumName(type);
    return name ? name->data() : "UNKNOWN";
}

}  // namespace Vorn::Framework::UI
