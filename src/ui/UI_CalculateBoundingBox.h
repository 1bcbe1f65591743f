#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"
#include "engine/Vector2.h"

namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework::UI {

// Base of the boxes that grow with their content: a minimum or reference
// size and the axis they work on (only the vertical one has behaviour).
// Main thread only.
class UI_CalculateBoundingBox : public Engine::Behaviour {
public:
    enum class NeedCalcType : std::int32_t { Horizontal = 0, Vertical = 1, All = 2 };

    Engine::Vector2 StandardValue() const { return _standardValue; }
    void SetStandardValue(Engine::Vector2 value) { _standardValue = value; }
    NeedCalcType needCalcType() const { return _needCalcType; }
    void SetNeedCalcType(NeedCalcType type) { _needCalcType = type; }
    std::shared_ptr<Engine::UI::RectTransform> rectTransform() const { return _rectTransform.lock(); }

    std::string TypeName() const override { return "UI_CalculateBoundingBox"; }
    void Awake() override;

private:
    Engine::Vector2 _standardValue;
    NeedCalcType _needCalcType = NeedCalcType::Vertical;
    std::weak_ptr<Engine::UI::RectTransform> _rectTransform;
};

}  // namespace Vorn::Framework::UI
