/*
 * Works out a scale factor from the screen size and passes it to a root canvas, again on each
 * update.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/Screen.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

float CanvasScaler::ComputeScaleFactor() const {
    if (_mode == ScaleMode::ConstantPixelSize || _reference.x <= 0 || _reference.y <= 0)
        return _scaleFactor;
    float logWidth = std::log2(static_cast<float>(Screen::width()) / _reference.x);
    float logHeight = std::log2(static_cast<float>(Screen::height()) / _reference.y);
    // Blending logs makes a doubling and a halving cancel: at match 0.5, twice the width and half
    // the height give 2^0 = 1.
    return std::pow(2.0f, logWidth + (logHeight - logWidth) * _match);
}

void CanvasScaler::Apply() {
    auto canvas = GetComponent<Canvas>();
    if (canvas && canvas->isRootCanvas()) {
        float factor = ComputeScaleFactor();
        if (canvas->scaleFactor() != factor)
            canvas->SetScaleFactor(factor);
    }
}

}  // namespace Engine::UI
