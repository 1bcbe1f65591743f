/*
 * Caches its own rect and size fitter when enabled, then on each size change works out width and
 * height separately and sets them, plus the margins, on the target rect.
 */
#include "ui/CopySize.h"

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void CopySize::OnEnable() {
    _rectTransform = std::dynamic_pointer_cast<Engine::UI::RectTransform>(transform());
    _contentSizeFitter = GetComponent<Engine::UI::ContentSizeFitter>();
    // Logged once per component, however often it is enabled again.
    if (_contentSizeFitter.expired() && !_reported) {
        _reported = true;
        Engine::Debug::LogError("CopySize on '" + sceneObject()->name() +
                                "' needs a ContentSizeFitter on the same object; it copies nothing");
    }
}

void CopySize::OnRectTransformDimensionsChange() {
    auto rect = _rectTransform.lock();
    auto fitter = _contentSizeFitter.lock();
    if (!rect || !fitter) return;
    using Fit = Engine::UI::ContentSizeFitter::FitMode;
    // Only an axis fitted to its preferred size asks the layout; the other uses sizeDelta. With
    // the default margins, 120 by 30 gives the target 130 by 41.
    float width = fitter->horizontalFit() == Fit::PreferredSize ? Engine::UI::LayoutUtility::GetPreferredWidth(*rect)
                                                                 : rect->sizeDelta().x;
    float height = fitter->verticalFit() == Fit::PreferredSize ? Engine::UI::LayoutUtility::GetPreferredHeight(*rect)
                                                                : rect->sizeDelta().y;
    if (auto target = _target.lock()) target->SetSizeDelta({width + _appendWidth, height + _appendHeight});
}

}  // namespace Vorn::Framework::UI
