/*
 * Setters and enabling only mark the rect for a layout rebuild; the size changes when
 * SetLayoutHorizontal or SetLayoutVertical runs, each handling its own axis.
 */
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ComponentCast.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

std::shared_ptr<RectTransform> ContentSizeFitter::rectTransform() const {
    return ComponentCast<RectTransform>(transform());
}

void ContentSizeFitter::SetHorizontalFit(FitMode fit) {
    // An unchanged mode asks for no rebuild.
    if (fit == _horizontalFit)
        return;
    _horizontalFit = fit;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode fit) {
    if (fit == _verticalFit)
        return;
    _verticalFit = fit;
    SetDirty();
}

void ContentSizeFitter::SetDirty() {
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnDisable() {
    // Marks directly, since SetDirty's IsActive check could drop the request while the component
    // is being disabled.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    FitMode fit = axis == 0 ? _horizontalFit : _verticalFit;
    auto rect = rectTransform();
    // An unconstrained axis keeps its size, and a transform that is no RectTransform has none to
    // set.
    if (fit == FitMode::Unconstrained || !rect)
        return;
    float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                         : LayoutUtility::GetPreferredSize(*rect, axis);
    rect->SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

}  // namespace Engine::UI
