#include "engine/ui/TextureSampler.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderTexture.h"

namespace Engine::UI {

TextureSampler TextureSampler::ForSprite(const std::shared_ptr<Sprite>&) { return {}; }

TextureSampler TextureSampler::ForTexture(const std::shared_ptr<Object>& texture) {
    TextureSampler sampler;
    if (Object::IsNull(texture)) return sampler;
    if (auto render = std::dynamic_pointer_cast<RenderTexture>(texture)) {
        sampler._holder = render;
        sampler._pixels = render->pixels().data();
        sampler._textureWidth = render->width();
        sampler._textureHeight = render->height();
    }
    if (!sampler.valid()) return sampler;
    sampler._region = {0, 0, static_cast<float>(sampler._textureWidth), static_cast<float>(sampler._textureHeight)};
    sampler._size = sampler._region.size();
    return sampler;
}

SpriteBorder TextureSampler::borderUv() const {
    if (_region.width <= 0 || _region.height <= 0) return {};
    return {_borderTexels.left / _region.width, _borderTexels.bottom / _region.height, _borderTexels.right / _region.width,
            _borderTexels.top / _region.height};
}

Color TextureSampler::Sample(float u, float v) const {
    if (!_pixels) return Color::white();
    float x = _region.x + u * _region.width - 0.5f;
    float y = _region.y + v * _region.height - 0.5f;
    float minX = _region.x, maxX = _region.x + _region.width - 1;
    float minY = _region.y, maxY = _region.y + _region.height - 1;
    x = std::clamp(x, minX, std::max(minX, maxX));
    y = std::clamp(y, minY, std::max(minY, maxY));
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    int x1 = std::min(x0 + 1, static_cast<int>(std::max(minX, maxX)));
    int y1 = std::min(y0 + 1, static_cast<int>(std::max(minY, maxY)));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto texel = [&](int tx, int ty, int channel) {
        tx = std::clamp(tx, 0, _textureWidth - 1);
        ty = std::clamp(ty, 0, _textureHeight - 1);
        return _pixels[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(_textureWidth) + static_cast<std::size_t>(tx)) * 4 +
                       static_cast<std::size_t>(channel)] /
               255.0f;
    };
    float out[4];
    for (int c = 0; c < 4; ++c) {
        float top = texel(x0, y1, c) + (texel(x1, y1, c) - texel(x0, y1, c)) * fx;
        float bottom = texel(x0, y0, c) + (texel(x1, y0, c) - texel(x0, y0, c)) * fx;
        out[c] = bottom + (top - bottom) * fy;
    }
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace Engine::UI
