#pragma once

#include "engine/input/ContinuousGestureRecognizer.h"

namespace Engine::Input {

// A pinch of two fingers: begins once their distance has changed by more than
// ThresholdUnits pixels; ScaleMultiplier is this update's distance over the
// previous one (above 1 when the fingers spread). ZoomSpeed is the gain users
// of the multiplier apply. Main thread only.
class ScaleGestureRecognizer : public ContinuousGestureRecognizer {
public:
    ScaleGestureRecognizer();

    float ThresholdUnits() const { return _thresholdUnits; }
    void SetThresholdUnits(float pixels) { _thresholdUnits = pixels; }
    float ZoomSpeed() const { return _zoomSpeed; }
    void SetZoomSpeed(float speed) { _zoomSpeed = speed; }
    float ScaleMultiplier() const { return _scaleMultiplier; }
    // The distance between the two fingers now, in pixels.
    float Distance() const;

    std::string TypeName() const override { return "ScaleGestureRecognizer"; }

protected:
    bool Recognize() override;
    void Track() override;

private:
    float _thresholdUnits = 2.0f;
    float _zoomSpeed = 1.0f;
    float _scaleMultiplier = 1.0f;
};

}  // namespace Engine::Input
