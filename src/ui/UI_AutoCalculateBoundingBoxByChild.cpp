/*
 * Computes a box's height from a list of rects and passes the result up the hierarchy. Awake hooks
 * Recalculate to the listed filters; each run sizes the own rect first, then reports that size to
 * the enclosing auto box, and OnDestroy undoes both links.
 */
#include "ui/UI_AutoCalculateBoundingBoxByChild.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/Custom_ContentSizeFilter.h"
#include "ui/UI_AutoCalculateBoundingBox.h"

namespace Vorn::Framework::UI {

void UI_AutoCalculateBoundingBoxByChild::Awake() {
    UI_CalculateBoundingBox::Awake();
    for (const auto& weak : _changesRectList) {
        if (auto filter = weak.lock()) {
            filter->SetOnRectTransformDimensionsChangeAction(
                Vorn::Delegate<void()>(this, &UI_AutoCalculateBoundingBoxByChild::Recalculate));
        }
    }
}

void UI_AutoCalculateBoundingBoxByChild::Recalculate() {
    auto rect = rectTransform();
    if (!rect) return;
    if (needCalcType() == NeedCalcType::Vertical) {
        float sum = 0;
        for (const auto& weak : _needCalcRectList) {
            if (auto child = weak.lock()) sum += child->sizeDelta().y;
        }
        // Heights 30, 40 and 50 with spacing 10 and border 5 give 10 + 120 + 20 = 150. The signed
        // cast lets an empty list reach -1 and be raised to 0 instead of wrapping.
        float gaps = _cellSpace * static_cast<float>(std::max<int>(0, static_cast<int>(_needCalcRectList.size()) - 1));
        rect->SetSizeDelta({rect->sizeDelta().x, std::max(2 * _vBoder + sum + gaps, StandardValue().y)});
    }
    std::shared_ptr<UI_AutoCalculateBoundingBox> enclosing;
    // The search starts at the own object, so an auto box there wins over one on a parent.
    for (auto t = transform(); t && !enclosing; t = t->parent()) {
        if (auto owner = t->sceneObject()) enclosing = owner->GetComponent<UI_AutoCalculateBoundingBox>();
    }
    _enclosing = enclosing;
    if (enclosing) enclosing->CalculateBoundingBox(sceneObject()->GetInstanceID(), rect->sizeDelta());
}

void UI_AutoCalculateBoundingBoxByChild::OnDestroy() {
    Vorn::Delegate<void()> mine(this, &UI_AutoCalculateBoundingBoxByChild::Recalculate);
    for (const auto& weak : _changesRectList) {
        auto filter = weak.lock();
        // A filter holds one action, so it is cleared only while it is still this box's own.
        if (filter && filter->OnRectTransformDimensionsChangeAction() == mine) filter->SetOnRectTransformDimensionsChangeAction({});
    }
    auto owner = sceneObject();
    if (auto enclosing = _enclosing.lock(); enclosing && owner) enclosing->ReleaseCalculateBoundingBox(owner->GetInstanceID());
}

}  // namespace Vorn::Framework::UI
