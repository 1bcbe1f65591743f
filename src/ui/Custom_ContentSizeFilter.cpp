#include "ui/Custom_ContentSizeFilter.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void Custom_ContentSizeFilter::CallChanged() {
    if (_onChanged) _onChanged();
}

void Custom_ContentSizeFilter::OnRectTransformDimensionsChange() {
    if (_rect.expired()) _rect = rectTransform();
    auto rect = _rect.lock();
    switch (_useType) {
        case UseType::CityIconList: {
            if (_grid.expired()) _grid = GetComponent<Engine::UI::GridLayoutGroup>();
            auto grid = _grid.lock();
            if (!rect || !grid) return;
            int active = 0;
            for (const auto& child : rect->children()) {
                if (child->sceneObject() && child->sceneObject()->activeInHierarchy()) ++active;
            }
            grid->SetConstraintCount(std::min(active, _cityIconListColumnMax));
            if (verticalFit() != FitMode::PreferredSize) return;
            // Unconstrained first, so the taller rect this makes is not fitted back at once.
            SetVerticalFit(FitMode::Unconstrained);
            rect->SetSizeDelta({rect->sizeDelta().x, rect->sizeDelta().y + static_cast<float>(_cityIconListHeightOffset)});
            SetLayoutVertical();
            Engine::UI::Canvas::ForceUpdateCanvases();
            SetVerticalFit(FitMode::PreferredSize);
            CallChanged();
            return;
        }
        case UseType::ChatBoxWidth:
            if (rect && rect->sizeDelta().x > static_cast<float>(CHATBOXWIDTH_MAXWIDTH)) {
                _oldHorizontalFit = horizontalFit();
                SetHorizontalFit(FitMode::Unconstrained);
                rect->SetSizeDelta({static_cast<float>(CHATBOXWIDTH_MAXWIDTH), rect->sizeDelta().y});
                SetLayoutHorizontal();
                Engine::UI::Canvas::ForceUpdateCanvases();
                SetHorizontalFit(_oldHorizontalFit);
            }
            CallChanged();
            return;
        case UseType::None:
            CallChanged();
            return;
    }
}

}  // namespace Vorn::Framework::UI
