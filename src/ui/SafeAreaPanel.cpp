/*
 * Insets the panel through its anchors and undoes the inset for the excluded rects. Awake finds
 * the rect, the first OnEnable applies landscape left, and Update applies again when the device
 * reports the other landscape side.
 */
#include "ui/SafeAreaPanel.h"

#include <cmath>

#include "engine/ui/RectTransform.h"
#include "ui/SafeAreaUtils.h"

namespace Vorn::Framework::UI {

using Engine::ScreenOrientation;

void SafeAreaPanel::Awake() { _target = std::dynamic_pointer_cast<Engine::UI::RectTransform>(transform()); }

void SafeAreaPanel::OnEnable() {
    if (_applied) return;
    _applied = true;
    ApplySafeArea(ScreenOrientation::LandscapeLeft);
}

void SafeAreaPanel::Update() {
    ScreenOrientation now = Engine::Screen::orientation();
    bool landscape = now == ScreenOrientation::LandscapeLeft || now == ScreenOrientation::LandscapeRight;
    // A device that starts in landscape right differs from the assumed left and is handled here in
    // Update.
    if (landscape && now != _orientation) ApplySafeArea(now);
}

void SafeAreaPanel::ApplySafeArea(ScreenOrientation orientation) {
    // Set ahead of the returns below, so Update does not call again each frame for the same side.
    _orientation = orientation;
    auto target = _target.lock();
    if (!target) return;
    Engine::Rect safe = SafeAreaUtils::Get();
    float width = static_cast<float>(Engine::Screen::width());
    float height = static_cast<float>(Engine::Screen::height());
    if (width <= 0 || height <= 0) return;
    if (orientation == ScreenOrientation::LandscapeRight) {
        target->SetAnchorMin({0, 0});
        target->SetAnchorMax({safe.xMax() / width, safe.yMax() / height});
    } else if (orientation == ScreenOrientation::LandscapeLeft) {
        // On a 2000 x 1000 screen whose safe area starts at x 100, the left anchor is 0.05.
        target->SetAnchorMin({safe.xMin() / width, safe.yMin() / height});
        target->SetAnchorMax({1, 1});
    }
    Engine::Vector2 anchorMin = target->anchorMin(), anchorMax = target->anchorMax();
    Engine::Vector3 local = target->localPosition();
    Engine::Vector2 offset{local.x, local.y};
    for (const auto& weak : _exclude) {
        auto rect = weak.lock();
        if (!rect) continue;
        // Only the change since the last time: moving by the whole offset again
        // would push the rect further on every turn of the phone.
        rect->SetAnchoredPosition(rect->anchoredPosition() - (offset - _appliedOffset));
        // A span of 0.95 gives a scale of 1.053, which cancels the shrink; a span of 0 keeps 1.
        float spanX = std::abs(anchorMax.x - anchorMin.x), spanY = std::abs(anchorMax.y - anchorMin.y);
        rect->SetLocalScale({spanX > 0 ? 1 / spanX : 1, spanY > 0 ? 1 / spanY : 1, rect->localScale().z});
    }
    // Counted from 0, offsets of 50 and then -50 move a rect by -50 and then +100, +50 in all.
    _appliedOffset = offset;
}

}  // namespace Vorn::Framework::UI
