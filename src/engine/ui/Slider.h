/*
 * Holds a value, its range and a direction on top of Selectable's pointer state. SetValue and the
 * pointer handlers end in Set with notification, while SetValueWithoutNotify changes the value
 * silently. Listeners attach through onValueChanged and get the new value.
 */
#pragma once

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

// A value between minValue and maxValue set by pressing or dragging along the
// slider's own rect (left to right, or bottom to top).
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    float value() const { return _value; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float minValue() const { return _minValue; }
    void SetMinValue(float value);
    float maxValue() const { return _maxValue; }
    void SetMaxValue(float value);
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);
    // 0 at minValue and 1 at maxValue whatever the direction; also 0 when the two are equal.
    float normalizedValue() const;
    void SetNormalizedValue(float value);
    Direction direction() const { return _direction; }
    void SetDirection(Direction direction) { _direction = direction; }
    Vorn::Event<float>& onValueChanged() { return _onValueChanged; }

    std::string TypeName() const override { return "Slider"; }
    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override {
        // Cleared before a drag begins, to ask for drag events without a minimum movement.
        eventData.useDragThreshold = false;
    }

private:
    void Set(float value, bool notify);
    // Does nothing when the widget is not interactable or the rect has no extent along the
    // direction.
    void UpdateFromPointer(const PointerEventData& eventData);

    float _value = 0;
    float _minValue = 0;
    float _maxValue = 1;
    bool _wholeNumbers = false;
    Direction _direction = Direction::LeftToRight;
    Vorn::Event<float> _onValueChanged;
};

}  // namespace Engine::UI
