#pragma once

#include <cstdint>
#include <vector>

#include "engine/Object.h"

namespace Engine {

// An offscreen RGBA8 image that cameras render into and image effects read.
class RenderTexture : public Object {
public:
    RenderTexture(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }
    // width * height * 4 bytes, rows bottom up.
    std::vector<std::uint8_t>& pixels() { return _pixels; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }

    std::string TypeName() const override { return "RenderTexture"; }

private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};

}  // namespace Engine
