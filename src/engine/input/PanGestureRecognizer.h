#pragma once

#include "engine/input/ContinuousGestureRecognizer.h"

namespace Engine::Input {

// A drag of one or more fingers: begins once their centroid has moved more
// than ThresholdUnits pixels from where it started; DeltaX and DeltaY are the
// centroid's movement in pixels since the previous update. Main thread only.
class PanGestureRecognizer : public ContinuousGestureRecognizer {
public:
    PanGestureRecognizer();

    float ThresholdUnits() const { return _thresholdUnits; }
    void SetThresholdUnits(float pixels) { _thresholdUnits = pixels; }
    float DeltaX() const { return _delta.x; }
    float DeltaY() const { return _delta.y; }
    float FocusX() const { return FocusPosition().x; }
    float FocusY() const { return FocusPosition().y; }

    std::string TypeName() const override { return "PanGestureRecognizer"; }

protected:
    bool Recognize() override;
    void Track() override;

private:
    float _thresholdUnits = 2.0f;
    Vector2 _delta;
};

}  // namespace Engine::Input
