/*
 * Holds the screen's size and keeps what depends on it in step: SetResolution checks and stores a
 * size, while Resize also scales a set safe area and adjusts the orientation.
 */
#include "engine/Screen.h"

#include "base/Exceptions.h"

namespace Engine {

void Screen::SetResolution(int width, int height) {
    if (width <= 0)
        throw Vorn::ArgumentOutOfRangeException("width");
    if (height <= 0)
        throw Vorn::ArgumentOutOfRangeException("height");
    _width = width;
    _height = height;
}

void Screen::Resize(int width, int height) {
    // The old size must be read before SetResolution overwrites it: going from 1280 to 640 wide
    // gives sx = 0.5, so a left inset of 40 becomes 20.
    int oldWidth = _width, oldHeight = _height;
    SetResolution(width, height);
    if (_hasSafeArea) {
        float sx = static_cast<float>(width) / static_cast<float>(oldWidth);
        float sy = static_cast<float>(height) / static_cast<float>(oldHeight);
        _safeArea =
            Rect{_safeArea.x * sx, _safeArea.y * sy, _safeArea.width * sx, _safeArea.height * sy};
    }
    bool landscape = width > height;
    bool wasLandscape = _orientation == ScreenOrientation::LandscapeLeft ||
                        _orientation == ScreenOrientation::LandscapeRight;
    // A square screen counts as portrait; AutoRotation is left as it is.
    if (_orientation != ScreenOrientation::AutoRotation && landscape != wasLandscape)
        _orientation = landscape ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect Screen::safeArea() {
    return _hasSafeArea ? _safeArea
                        : Rect{0, 0, static_cast<float>(_width), static_cast<float>(_height)};
}

}  // namespace Engine
