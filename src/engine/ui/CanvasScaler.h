#pragma once

#include "engine/Behaviour.h"
#include "engine/Vector2.h"

namespace Engine::UI {

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

// Sets its canvas's scale factor from the screen: constant, or scaled so the
// reference resolution fits, matching width (0) to height (1) logarithmically.
class CanvasScaler : public Behaviour {
public:
    ScaleMode uiScaleMode() const { return _mode; }
    void SetUiScaleMode(ScaleMode mode) { _mode = mode; }
    Vector2 referenceResolution() const { return _reference; }
    void SetReferenceResolution(Vector2 resolution) { _reference = resolution; }
    float matchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match) { _match = match; }
    float scaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float factor) { _scaleFactor = factor; }

    // The factor the canvas gets for the current screen.
    float ComputeScaleFactor() const;
    void Apply();

    std::string TypeName() const override { return "CanvasScaler"; }
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    ScaleMode _mode = ScaleMode::ConstantPixelSize;
    Vector2 _reference{800, 600};
    float _match = 0;
    float _scaleFactor = 1;
};

}  // namespace Engine::UI
