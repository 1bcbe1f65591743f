#pragma once

#include "engine/Behaviour.h"
#include "engine/Vector3.h"

namespace Vorn::Framework::UI {

// Scales an effect with the UI: when first enabled its local scale becomes
// localScaler times the UI root's scale factor. Main thread only.
class UIEffectAutoModifyScale : public Engine::Behaviour {
public:
    Engine::Vector3 localScaler() const { return _localScaler; }
    void SetLocalScaler(Engine::Vector3 scale) { _localScaler = scale; }

    std::string TypeName() const override { return "UIEffectAutoModifyScale"; }
    void OnEnable() override;

private:
    Engine::Vector3 _localScaler{1, 1, 1};
    bool _applied = false;
};

}  // namespace Vorn::Framework::UI
