/*
 * Keeps the latest size reported under each child id and, on the vertical axis, sets the box's
 * height to the sum of them all whenever a report differs from the stored one.
 */
#include "ui/UI_AutoCalculateBoundingBox.h"

#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void UI_AutoCalculateBoundingBox::CalculateBoundingBox(std::int32_t instanceid, Engine::Vector2 addChildSize) {
    auto known = _cacheChildSize.find(instanceid);
    if (known != _cacheChildSize.end() && known->second.x == addChildSize.x && known->second.y == addChildSize.y) return;
    _cacheChildSize[instanceid] = addChildSize;
    auto rect = rectTransform();
    if (needCalcType() != NeedCalcType::Vertical || !rect) return;
    float sum = 0;
    for (const auto& [id, size] : _cacheChildSize) sum += size.y;
    rect->SetSizeDelta({rect->sizeDelta().x, sum});
    // With a standard height of 100, children of 60 and 70 sum to 130 and put y at 30.
    if (_bottomAlign && sum > StandardValue().y) rect->SetAnchoredPosition({rect->anchoredPosition().x, sum - StandardValue().y});
}

void UI_AutoCalculateBoundingBox::ReleaseCalculateBoundingBox(std::int32_t instanceid) { _cacheChildSize.erase(instanceid); }

}  // namespace Vorn::Framework::UI
