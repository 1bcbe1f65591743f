#pragma once

#include <memory>
#include <vector>

#include "engine/Vector2.h"
#include "engine/ui/Button.h"

namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework::UI {

// A button whose caption (everything below it) sinks by `offset` while it is
// pressed and the pointer is on it, and comes back when the pointer leaves or
// lets go. Main thread only.
class TextOffsetButton : public Engine::UI::Button {
public:
    Engine::Vector2 offset() const { return _offset; }
    void SetOffset(Engine::Vector2 offset) { _offset = offset; }
    const std::vector<std::weak_ptr<Engine::UI::RectTransform>>& transforms() const { return _transforms; }
    const std::vector<Engine::Vector2>& origin() const { return _origin; }

    std::string TypeName() const override { return "TextOffsetButton"; }
    void Awake() override;
    void OnEnable() override;
    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::UI::PointerEventData& eventData) override;
    void OnPointerExit(Engine::UI::PointerEventData& eventData) override;

private:
    void Sink();
    void Restore();

    Engine::Vector2 _offset{0, -14};
    std::vector<std::weak_ptr<Engine::UI::RectTransform>> _transforms;
    std::vector<Engine::Vector2> _origin;
    bool _collected = false;
};

}  // namespace Vorn::Framework::UI
