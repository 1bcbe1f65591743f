#include "engine/Screen.h"

#include "base/Exceptions.h"

namespace Engine {

void Screen::SetResolution(int width, int height) {
    if (width <= 0) throw Vorn::ArgumentOutOfRangeException("width");
    if (height <= 0) throw Vorn::ArgumentOutOfRangeException("height");
    _width = width;
    _height = height;
}

Rect Screen::safeArea() {
    return _hasSafeArea ? _safeArea : Rect{0, 0, static_cast<float>(_width), static_cast<float>(_height)};
}

}  // namespace Engine
