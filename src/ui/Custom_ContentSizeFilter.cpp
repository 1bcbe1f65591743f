#include "ui/Custom_ContentSizeFilter.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void Custom_ContentSizeFilter::CallChanged() {
    if (_onChanged)
        _onChanged();
}

void Custom_ContentSizeFilter::OnRectTransformDimensionsChange() {
    if (_rect.expired())
        _rect = rectTransform();
    auto rect = _rect.lock();
    switch (_useType) {
        case UseType::CityIconList: {
            if (_grid.expired())
                _grid = GetComponent<Engine::UI::GridLayoutGroup>();
            auto grid = _grid.lock();
            if (!rect || !grid)
                return;
            int active = 0;
            for (const auto& child : rect->children()) {
                if (child->sceneObject() && child->sceneObject()->activeInHierarchy())
                    ++active;
            }
            grid->SetConstraintCount(std::min(active, _cityIconListColumnMax));
            if (verticalFit() != FitMode::PreferredSize || _fitting)
                return;
            // The list is its preferred height plus the offset. Switching the
            // fit off and on again would mark the layout stale, so the next
            // frame would fit it back and this would grow it again, every
            // frame; reaching that height directly leaves an idle list alone.
            // The grid's preferred height follows the column count just set.
            grid->CalculateLayoutInputHorizontal();
            grid->CalculateLayoutInputVertical();
            float height = Engine::UI::LayoutUtility::GetPreferredSize(*rect, 1) +
                           static_cast<float>(_cityIconListHeightOffset);
            if (rect->sizeDelta().y == height && _fittedHeight == height)
                return;
            _fitting = true;
            rect->SetSizeWithCurrentAnchors(Engine::UI::RectTransform::Axis::Vertical, height);
            Engine::UI::Canvas::ForceUpdateCanvases();
            _fitting = false;
            if (_fittedHeight == height)
                return;
            _fittedHeight = height;
            CallChanged();
            return;
        }
        case UseType::ChatBoxWidth:
            if (rect && rect->sizeDelta().x > static_cast<float>(CHATBOXWIDTH_MAXWIDTH)) {
                _oldHorizontalFit = horizontalFit();
                SetHorizontalFit(FitMode::Unconstrained);
                rect->SetSizeDelta(
                    {static_cast<float>(CHATBOXWIDTH_MAXWIDTH), rect->sizeDelta().y});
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
