/*
 * Checks both sizes, then allocates width * height * 4 zeroed bytes; a negative size must throw
 * before the cast to std::size_t.
 */
#include "engine/render/RenderTexture.h"

#include "base/Exceptions.h"

namespace Engine {

RenderTexture::RenderTexture(int width, int height) : _width(width), _height(height) {
    if (width <= 0)
        throw Vorn::ArgumentOutOfRangeException("width");
    if (height <= 0)
        throw Vorn::ArgumentOutOfRangeException("height");
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

}  // namespace Engine
