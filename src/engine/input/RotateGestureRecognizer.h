#pragma once

#include "engine/input/ContinuousGestureRecognizer.h"

namespace Engine::Input {

// A twist of two fingers: begins once the line between them has turned more
// than AngleThreshold degrees; RotationDegreesDelta is the turn since the
// previous update, counter-clockwise positive (screen y points up). Main thread only.
class RotateGestureRecognizer : public ContinuousGestureRecognizer {
public:
    RotateGestureRecognizer();

    float AngleThreshold() const { return _angleThreshold; }
    void SetAngleThreshold(float degrees) { _angleThreshold = degrees; }
    float RotationDegreesDelta() const { return _deltaDegrees; }
    float RotationRadiansDelta() const;
    // The turn since the gesture began.
    float RotationDegrees() const { return _totalDegrees; }

    std::string TypeName() const override { return "RotateGestureRecognizer"; }

protected:
    bool Recognize() override;
    void Track() override;

private:
    float _angleThreshold = 2.0f;
    float _deltaDegrees = 0;
    float _totalDegrees = 0;
};

}  // namespace Engine::Input
