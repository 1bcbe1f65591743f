#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Event.h"
#include "engine/ui/EventTrigger.h"

namespace Vorn::Framework::UI {

// An event trigger that also recognises a long press (held for holdTime) and a
// multi-press (ClickedCount presses, each within ClickedInterval of real time
// after the one before). A long press starts holdTime after the press and ends
// on release or when the pointer leaves; a short press sends neither. Main
// thread only.
class UIEventTrigger : public Engine::UI::EventTrigger {
public:
    float holdTime() const { return _holdTime; }
    void SetHoldTime(float seconds) { _holdTime = seconds; }
    bool Hold() const { return _hold; }
    void SetHold(bool hold) { _hold = hold; }
    float ClickedInterval() const { return _clickedInterval; }
    void SetClickedInterval(float seconds) { _clickedInterval = seconds; }
    std::int32_t ClickedCount() const { return _clickedCount; }
    void SetClickedCount(std::int32_t count) { _clickedCount = count; }
    float lastClickedTime() const { return _lastClickedTime; }
    float count() const { return _count; }

    using Signal = Vorn::Event<>;
    const std::shared_ptr<Signal>& onBeginLongPress() const { return _onBeginLongPress; }
    void SetOnBeginLongPress(std::shared_ptr<Signal> signal) { _onBeginLongPress = Ensure(std::move(signal)); }
    const std::shared_ptr<Signal>& onEndLongPress() const { return _onEndLongPress; }
    void SetOnEndLongPress(std::shared_ptr<Signal> signal) { _onEndLongPress = Ensure(std::move(signal)); }
    const std::shared_ptr<Signal>& onDoubleClick() const { return _onDoubleClick; }
    void SetOnDoubleClick(std::shared_ptr<Signal> signal) { _onDoubleClick = Ensure(std::move(signal)); }

    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;
    void OnPointerExit(Engine::UI::PointerEventData& eventData) override;
    // Runs when a press has been held for holdTime.
    void OnBeginLongPress();

    std::string TypeName() const override { return "UIEventTrigger"; }

private:
    static std::shared_ptr<Signal> Ensure(std::shared_ptr<Signal> signal) {
        return signal ? std::move(signal) : std::make_shared<Signal>();
    }
    Engine::Coroutine BeginLongPressAfter(float seconds);
    void CheckMultiPress();
    void EndLongPress();

    float _holdTime = 1.0f;
    bool _hold = false;
    float _clickedInterval = 0.3f;
    std::int32_t _clickedCount = 2;
    float _lastClickedTime = 0;
    float _count = 0;
    bool _pressedBefore = false;
    std::vector<Engine::CoroutineHandle> _pendingLongPress;
    std::shared_ptr<Signal> _onBeginLongPress = std::make_shared<Signal>();
    std::shared_ptr<Signal> _onEndLongPress = std::make_shared<Signal>();
    std::shared_ptr<Signal> _onDoubleClick = std::make_shared<Signal>();
};

}  // namespace Vorn::Framework::UI
