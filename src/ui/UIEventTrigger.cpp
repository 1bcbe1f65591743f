#include "ui/UIEventTrigger.h"

#include "engine/Time.h"

namespace Vorn::Framework::UI {

void UIEventTrigger::OnPointerDown(Engine::UI::PointerEventData& eventData) {
    EventTrigger::OnPointerDown(eventData);
    if (isActiveAndEnabled()) _pendingLongPress.push_back(StartCoroutine(BeginLongPressAfter(_holdTime)));
    CheckMultiPress();
}

void UIEventTrigger::OnPointerUp(Engine::UI::PointerEventData& eventData) {
    EventTrigger::OnPointerUp(eventData);
    EndLongPress();
}

void UIEventTrigger::OnPointerExit(Engine::UI::PointerEventData& eventData) {
    EventTrigger::OnPointerExit(eventData);
    EndLongPress();
}

Engine::Coroutine UIEventTrigger::BeginLongPressAfter(float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    OnBeginLongPress();
}

void UIEventTrigger::OnBeginLongPress() {
    _hold = true;
    _onBeginLongPress->Invoke();
}

void UIEventTrigger::CheckMultiPress() {
    // Real time, so a slowed or paused game still tells double presses apart.
    float now = Engine::Time::realtimeSinceStartup();
    // The first press of all has no press before it to pair with, even close to the start.
    if (_pressedBefore && now - _lastClickedTime <= _clickedInterval) {
        _count += 1;
        // Counting on past the target keeps a longer burst from firing again.
        if (_count == static_cast<float>(_clickedCount - 1)) _onDoubleClick->Invoke();
    } else {
        _count = 0;
    }
    _pressedBefore = true;
    _lastClickedTime = now;
}

void UIEventTrigger::EndLongPress() {
    for (const auto& pending : _pendingLongPress) pending.Stop();
    _pendingLongPress.clear();
    // Listeners of the end still see Hold set.
    if (_hold) _onEndLongPress->Invoke();
    _hold = false;
}

}  // namespace Vorn::Framework::UI
