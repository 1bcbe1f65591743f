/*
 * Keeps a number inside its range and moves it with the pointer. A press or drag becomes a
 * fraction of the rect's screen extent, SetNormalizedValue maps that onto the range, and Set
 * clamps, rounds and raises the event. Set is the one place that assigns _value, so changes of the
 * range go through it too.
 */
#include "engine/ui/Slider.h"
#include "engine/ComponentCast.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Slider::Set(float value, bool notify) {
    float clamped = std::clamp(value, _minValue, _maxValue);
    if (_wholeNumbers)
        clamped = std::round(clamped);
    // An unchanged value raises no event, so dragging within one whole number stays silent.
    if (clamped == _value)
        return;
    _value = clamped;
    if (notify)
        _onValueChanged.Invoke(_value);
}

void Slider::SetMinValue(float value) {
    _minValue = value;
    // Re-applies the current value, so raising the minimum above it moves it and notifies.
    Set(_value, true);
}

void Slider::SetMaxValue(float value) {
    _maxValue = value;
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::normalizedValue() const {
    return _maxValue == _minValue ? 0 : (_value - _minValue) / (_maxValue - _minValue);
}

void Slider::SetNormalizedValue(float value) {
    SetValue(_minValue + (_maxValue - _minValue) * value);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    UpdateFromPointer(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    UpdateFromPointer(eventData);
}

void Slider::UpdateFromPointer(const PointerEventData& eventData) {
    auto owner = sceneObject();
    if (!owner || !IsInteractable())
        return;
    auto rect = ComponentCast<RectTransform>(transform());
    if (!rect)
        return;
    auto corners = rect->GetWorldCorners();
    Vector2 center = EventSystem::ScreenCenterOf(*owner);
    // Screen extent of the rect around its centre (the canvas maps it 1:1 for overlays).
    float width = corners[2].x - corners[0].x;
    float height = corners[2].y - corners[0].y;
    bool horizontal = _direction == Direction::LeftToRight || _direction == Direction::RightToLeft;
    float extent = horizontal ? width : height;
    if (extent <= 0)
        return;
    // With a 200 wide rect centred at x 400, a pointer at 350 is 50 along, so t is 0.25, or 0.75
    // for RightToLeft.
    float along = horizontal ? eventData.position.x - (center.x - width / 2)
                             : eventData.position.y - (center.y - height / 2);
    float t = std::clamp(along / extent, 0.0f, 1.0f);
    if (_direction == Direction::RightToLeft || _direction == Direction::TopToBottom)
        t = 1 - t;
    SetNormalizedValue(t);
}

}  // namespace Engine::UI
