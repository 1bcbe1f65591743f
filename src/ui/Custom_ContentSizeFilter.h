#pragma once

#include <cstdint>
#include <memory>

#include "base/Delegate.h"
#include "engine/ui/ContentSizeFitter.h"

namespace Engine::UI {
class GridLayoutGroup;
}

namespace Vorn::Framework::UI {

// A content size fitter with two game-specific reactions to a size change: a
// chat box never wider than CHATBOXWIDTH_MAXWIDTH, and a city icon list of at
// most CITYICONLIST_COLUMN_MAX columns that grows by CITYICONLIST_HEIGHT_OFFSET.
// After handling a change it calls OnRectTransformDimensionsChangeAction.
// Main thread only.
class Custom_ContentSizeFilter : public Engine::UI::ContentSizeFitter {
public:
    static constexpr std::int32_t CHATBOXWIDTH_MAXWIDTH = 350;
    enum class UseType : std::int32_t { None = 0, ChatBoxWidth = 1, CityIconList = 2 };

    std::int32_t CITYICONLIST_HEIGHT_OFFSET() const { return _cityIconListHeightOffset; }
    void SetCITYICONLIST_HEIGHT_OFFSET(std::int32_t value) { _cityIconListHeightOffset = value; }
    std::int32_t CITYICONLIST_COLUMN_MAX() const { return _cityIconListColumnMax; }
    void SetCITYICONLIST_COLUMN_MAX(std::int32_t value) { _cityIconListColumnMax = value; }
    UseType useType() const { return _useType; }
    void SetUseType(UseType type) { _useType = type; }
    const Vorn::Delegate<void()>& OnRectTransformDimensionsChangeAction() const {
        return _onChanged;
    }
    void SetOnRectTransformDimensionsChangeAction(Vorn::Delegate<void()> action) {
        _onChanged = std::move(action);
    }
    FitMode oldHorizontalFit() const { return _oldHorizontalFit; }

    std::string TypeName() const override { return "Custom_ContentSizeFilter"; }
    void OnRectTransformDimensionsChange() override;

private:
    void CallChanged();

    std::int32_t _cityIconListHeightOffset = 20;
    std::int32_t _cityIconListColumnMax = 3;
    UseType _useType = UseType::None;
    Vorn::Delegate<void()> _onChanged;
    std::weak_ptr<Engine::UI::RectTransform> _rect;
    std::weak_ptr<Engine::UI::GridLayoutGroup> _grid;
    FitMode _oldHorizontalFit = FitMode::PreferredSize;
    // City icon list: set while it sizes itself (the size change comes back
    // here), and the height it reported last.
    bool _fitting = false;
    float _fittedHeight = -1;
};

}  // namespace Vorn::Framework::UI
