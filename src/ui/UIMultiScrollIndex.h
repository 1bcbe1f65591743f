#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"

namespace Vorn::Framework {

class UIMultiScroller;

// The data index of one item of a UIMultiScroller grid; setting it moves the
// item to its cell and names it after the index. Main thread only.
class UIMultiScrollIndex : public Engine::Behaviour {
public:
    void SetScroller(const std::shared_ptr<UIMultiScroller>& scroller) { _scroller = scroller; }
    std::int32_t Index() const { return _index; }
    // Names the object "Scroll_" and the index, two digits at least (Scroll_05).
    void SetIndex(std::int32_t index);

    std::string TypeName() const override { return "UIMultiScrollIndex"; }

private:
    std::weak_ptr<UIMultiScroller> _scroller;
    std::int32_t _index = 0;
};

}  // namespace Vorn::Framework
