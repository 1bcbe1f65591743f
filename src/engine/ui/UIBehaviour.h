#pragma once

#include "engine/Behaviour.h"

namespace Engine::UI {

// Base of the UI components that react to their rect transform: a change of
// its size, of its children or of its parent. RectTransform sends these to the
// active and enabled UI behaviours on its object. Main thread only.
class UIBehaviour : public Behaviour {
public:
    bool IsActive() const { return isActiveAndEnabled(); }

    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnTransformParentChanged() {}

    std::string TypeName() const override { return "UIBehaviour"; }
};

}  // namespace Engine::UI
