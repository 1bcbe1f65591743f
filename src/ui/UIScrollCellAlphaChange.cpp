/*
 * Sets a cell's alpha each frame from its distance to one edge of the enclosing scroll view. Start
 * finds that view and moves its pivot to the edge; Update projects the cell to the screen,
 * converts the point to the view's local space and divides by the view's size. The division relies
 * on the pivot set in Start.
 */
#include "ui/UIScrollCellAlphaChange.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"

namespace Vorn::Framework {

using Engine::UI::RectTransform;
using Engine::UI::RectTransformUtility;

namespace {

std::shared_ptr<Engine::UI::Canvas> CanvasAbove(const Engine::Transform& start) {
    for (auto t = std::static_pointer_cast<const Engine::Transform>(start.shared_from_this()); t;
         t = t->parent()) {
        if (auto owner = t->sceneObject()) {
            if (auto canvas = owner->GetComponent<Engine::UI::Canvas>())
                return canvas->rootCanvas();
        }
    }
    return nullptr;
}

}  // namespace

void UIScrollCellAlphaChange::Start() {
    // The walk starts at the cell's own object and stops at the nearest ScrollRect.
    for (auto t = transform(); t; t = t->parent()) {
        auto owner = t->sceneObject();
        auto scroll = owner ? owner->GetComponent<Engine::UI::ScrollRect>() : nullptr;
        if (!scroll)
            continue;
        rectTransformScroll = std::dynamic_pointer_cast<RectTransform>(scroll->transform());
        if (rectTransformScroll) {
            // Local coordinates are measured from the pivot, so 1 puts zero at the top or right
            // edge; the other axis keeps its pivot.
            Engine::Vector2 pivot = rectTransformScroll->pivot();
            if (direction == Direction::Vertical) {
                pivot.y = 1;
            } else {
                pivot.x = 1;
            }
            rectTransformScroll->SetPivot(pivot);
        }
        break;
    }
    // A group assigned beforehand is kept.
    if (!canvasGroup) {
        canvasGroup = GetComponent<Engine::UI::CanvasGroup>();
        if (!canvasGroup)
            canvasGroup = sceneObject()->AddComponent<Engine::UI::CanvasGroup>();
    }
}

void UIScrollCellAlphaChange::Update() {
    if (!canvasGroup || !rectTransformScroll)
        return;
    // The UI root's canvas projects through the UI camera.
    auto canvas = CanvasAbove(*transform());
    if (!canvas)
        return;
    Engine::Vector3 screen = canvas->WorldToScreen(transform()->position());
    screenPos = {screen.x, screen.y};
    // Outside the view the cell keeps its last alpha.
    if (!RectTransformUtility::RectangleContainsScreenPoint(*rectTransformScroll, screenPos))
        return;
    auto local =
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*rectTransformScroll, screenPos);
    if (!local)
        return;
    localPos = *local;
    Engine::Rect rect = rectTransformScroll->rect();
    // The offset is negative below or left of the pivot, hence fabs: 100 units down a view 400
    // high gives 0.25, so alpha 0.75.
    float fade = direction == Direction::Vertical ? std::fabs(localPos.y) / rect.height
                                                  : std::fabs(localPos.x) / rect.width;
    alhpa = std::clamp(1 - fade, 0.0f, 1.0f);
    canvasGroup->SetAlpha(alhpa);
}

}  // namespace Vorn::Framework
