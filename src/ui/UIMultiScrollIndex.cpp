/*
 * Stores an item's index, then asks its scroller for the cell position; once the scroller has
 * expired, only the index and name still change.
 */
#include "ui/UIMultiScrollIndex.h"

#include <string>

#include "engine/SceneObject.h"
#include "ui/UIMultiScroller.h"

namespace Vorn::Framework {

void UIMultiScrollIndex::SetIndex(std::int32_t index) {
    _index = index;
    if (auto scroller = _scroller.lock())
        transform()->SetLocalPosition(scroller->GetPosition(index));
    if (auto owner = sceneObject())
        owner->SetName((index <= 9 ? "Scroll_0" : "Scroll_") + std::to_string(index));
}

}  // namespace Vorn::Framework
