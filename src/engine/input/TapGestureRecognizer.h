#pragma once

#include "engine/input/GestureRecognizer.h"

namespace Engine::Input {

// A tap: every tracked finger goes down and comes up within ThresholdSeconds
// without moving more than ThresholdUnits pixels. Reports Began on the first
// finger, then Ended for a completed tap or Failed when it moved or lasted too long.
class TapGestureRecognizer : public GestureRecognizer {
public:
    float ThresholdSeconds() const { return _thresholdSeconds; }
    void SetThresholdSeconds(float seconds) { _thresholdSeconds = seconds; }
    float ThresholdUnits() const { return _thresholdUnits; }
    void SetThresholdUnits(float pixels) { _thresholdUnits = pixels; }

    std::string TypeName() const override { return "TapGestureRecognizer"; }

protected:
    void OnTouchBegan(const Touch& touch) override;
    void OnTouchMoved(const Touch& touch) override;
    void OnTouchEnded(const Touch& touch) override;

private:
    bool TooLate(const Touch& touch) const;

    float _thresholdSeconds = 0.5f;
    float _thresholdUnits = 15.0f;
};

}  // namespace Engine::Input
