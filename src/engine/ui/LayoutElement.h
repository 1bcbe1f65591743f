#pragma once

#include "engine/ui/ILayoutElement.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

// Sizes set by hand for the layout, overriding (by its priority 1) what other
// elements on the object report; -1 leaves a size to them. ignoreLayout takes
// the object out of its parent's layout group. Main thread only.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return _ignoreLayout; }
    void SetIgnoreLayout(bool ignore);
    float minWidth() const override { return _minWidth; }
    void SetMinWidth(float value) { Set(_minWidth, value); }
    float minHeight() const override { return _minHeight; }
    void SetMinHeight(float value) { Set(_minHeight, value); }
    float preferredWidth() const override { return _preferredWidth; }
    void SetPreferredWidth(float value) { Set(_preferredWidth, value); }
    float preferredHeight() const override { return _preferredHeight; }
    void SetPreferredHeight(float value) { Set(_preferredHeight, value); }
    float flexibleWidth() const override { return _flexibleWidth; }
    void SetFlexibleWidth(float value) { Set(_flexibleWidth, value); }
    float flexibleHeight() const override { return _flexibleHeight; }
    void SetFlexibleHeight(float value) { Set(_flexibleHeight, value); }
    int layoutPriority() const override { return _layoutPriority; }
    void SetLayoutPriority(int priority);

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}

    std::string TypeName() const override { return "LayoutElement"; }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(true); }
    void OnTransformParentChanged() override { SetDirty(); }

private:
    void Set(float& field, float value);
    void SetDirty(bool evenWhenInactive = false);

    bool _ignoreLayout = false;
    float _minWidth = -1, _minHeight = -1;
    float _preferredWidth = -1, _preferredHeight = -1;
    float _flexibleWidth = -1, _flexibleHeight = -1;
    int _layoutPriority = 1;
};

}  // namespace Engine::UI
