#pragma once

#include <memory>

#include "engine/ui/ILayoutElement.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

class RectTransform;

// Sizes its own rect, per axis, to the min or preferred size of the layout
// elements on its object (a text, an image, a layout group), or leaves the
// axis alone. Main thread only.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return _horizontalFit; }
    void SetHorizontalFit(FitMode fit);
    FitMode verticalFit() const { return _verticalFit; }
    void SetVerticalFit(FitMode fit);

    void SetLayoutHorizontal() override { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }

    std::shared_ptr<RectTransform> rectTransform() const;
    void SetDirty();

    std::string TypeName() const override { return "ContentSizeFitter"; }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

private:
    void HandleSelfFittingAlongAxis(int axis);

    FitMode _horizontalFit = FitMode::Unconstrained;
    FitMode _verticalFit = FitMode::Unconstrained;
};

}  // namespace Engine::UI
