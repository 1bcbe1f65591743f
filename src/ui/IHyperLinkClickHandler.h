#pragma once

#include <optional>
#include <string>

#include "engine/ui/EventHandlers.h"

namespace Vorn::Framework {

// Receives the clicks on the links of a CustomText on the same object, with
// the link's message (none when the link gives no msg).
class IHyperLinkClickHandler : public virtual Engine::UI::IEventSystemHandler {
public:
    virtual void OnHyperLinkClick(Engine::UI::PointerEventData& eventData,
                                  const std::optional<std::string>& msg) = 0;
};

}  // namespace Vorn::Framework
