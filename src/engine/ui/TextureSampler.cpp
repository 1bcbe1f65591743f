/*
 * Reads a sprite or texture as colours, whatever its pixel format. The two factories start from an
 * empty sampler, let Use pick the layout and borrow a raw pointer to the pixels, then set the
 * region and its size. Sample maps 0..1 onto that region and blends four texels; each comes
 * through Texel, which hands block formats on to BlockTexel and its one-block cache. The borrowed
 * pointer relies on _holder to keep its owner alive.
 */
#include "engine/ui/TextureSampler.h"

#include <algorithm>
#include <cmath>

#include "engine/content/BlockDecoder.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/RenderTexture.h"

namespace Engine::UI {

namespace {

// Canvas units per sprite pixel: the canvas keeps 100 pixels per unit.
constexpr float REFERENCE_PIXELS_PER_UNIT = 100;

}  // namespace

// Sets the pixel source but not the region, which the factories fill in. On false the layout may
// already have changed, so callers drop the sampler and return a fresh one.
bool TextureSampler::Use(const std::shared_ptr<Object>& texture) {
    if (Object::IsNull(texture))
        return false;
    if (auto render = std::dynamic_pointer_cast<RenderTexture>(texture)) {
        _holder = render;
        _texture = render;
        _pixels = render->pixels().data();
        _layout = Layout::RGBA;
        _bytesPerPixel = 4;
        _textureWidth = render->width();
        _textureHeight = render->height();
        return true;
    }
    auto image = std::dynamic_pointer_cast<Texture2D>(texture);
    // The picture is what the device draws, so a texture whose pixels left the
    // CPU still shows; one in a block-compressed format other than DXT1 and
    // DXT5 draws as the plain tint (as a white texture would).
    if (!image)
        return false;
    switch (image->format()) {
        case TextureFormat::RGBA32:
            _layout = Layout::RGBA, _bytesPerPixel = 4;
            break;
        case TextureFormat::ARGB32:
            _layout = Layout::ARGB, _bytesPerPixel = 4;
            break;
        case TextureFormat::RGB24:
            _layout = Layout::RGB, _bytesPerPixel = 3;
            break;
        case TextureFormat::Alpha8:
            _layout = Layout::Alpha, _bytesPerPixel = 1;
            break;
        case TextureFormat::DXT1:
            _layout = Layout::DXT1, _bytesPerPixel = BlockDecoder::DXT1_BLOCK_BYTES;
            break;
        case TextureFormat::DXT5:
            _layout = Layout::DXT5, _bytesPerPixel = BlockDecoder::DXT5_BLOCK_BYTES;
            break;
        default:
            return false;
    }
    // Data too short for the full-size level is refused here, since Texel and BlockTexel index by
    // width and height without checking the data's length.
    auto data = image->deviceData();
    if (data.size() < TextureLevelSize(image->format(), image->width(), image->height()))
        return false;
    _holder = image;
    _texture = image;
    _pixels = data.data();
    _textureWidth = image->width();
    _textureHeight = image->height();
    return true;
}

TextureSampler TextureSampler::ForSprite(const std::shared_ptr<Sprite>& sprite) {
    TextureSampler sampler;
    if (Object::IsNull(sprite) || !sampler.Use(sprite->texture()))
        return {};
    // Holding the sprite holds its texture too.
    sampler._holder = sprite;
    sampler._region = sprite->textureRect();
    // At 50 pixels per unit the factor is 100 / 50 = 2, so a region 30 pixels wide measures 60
    // canvas units. Zero or less falls back to 100, a factor of 1.
    float unitsPerPixel = REFERENCE_PIXELS_PER_UNIT /
                          (sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() : 100.0f);
    sampler._size = {sampler._region.width * unitsPerPixel, sampler._region.height * unitsPerPixel};
    Vector4 border = sprite->border();
    // x, y, z, w are left, bottom, right, top. The texel values are kept as well because borderUv
    // divides by the region, which is in texels.
    sampler._borderTexels = {border.x, border.y, border.z, border.w};
    sampler._border = {border.x * unitsPerPixel, border.y * unitsPerPixel, border.z * unitsPerPixel,
                       border.w * unitsPerPixel};
    return sampler;
}

TextureSampler TextureSampler::ForTexture(const std::shared_ptr<Object>& texture) {
    TextureSampler sampler;
    if (!sampler.Use(texture))
        return {};
    sampler._region = {0, 0, static_cast<float>(sampler._textureWidth),
                       static_cast<float>(sampler._textureHeight)};
    sampler._size = sampler._region.size();
    return sampler;
}

// Both sides of each division are in texels, so pixels per unit plays no part: a left border of 8
// in a region 32 wide is 0.25. An empty region gives zero borders instead of dividing by zero.
SpriteBorder TextureSampler::borderUv() const {
    if (_region.width <= 0 || _region.height <= 0)
        return {};
    return {_borderTexels.left / _region.width, _borderTexels.bottom / _region.height,
            _borderTexels.right / _region.width, _borderTexels.top / _region.height};
}

// Expects coordinates Texel has already clamped. A texture 10 wide has (10 + 3) / 4 = 3 blocks
// across, so texel (5, 6) lies in block 1 * 3 + 1 = 4, at pixel 2 * 4 + 1 = 9 of it, which starts
// at byte 36.
Color TextureSampler::BlockTexel(int x, int y) const {
    // Rows of 4x4 blocks, bottom row first, as the texture keeps its rows.
    std::size_t across = static_cast<std::size_t>((_textureWidth + 3) / 4);
    std::size_t block = static_cast<std::size_t>(y / 4) * across + static_cast<std::size_t>(x / 4);
    // The cached index starts at SIZE_MAX, which no real block reaches, so the first read decodes.
    if (block != _decodedBlock) {
        const std::uint8_t* bytes = _pixels + block * static_cast<std::size_t>(_bytesPerPixel);
        _blockPixels = _layout == Layout::DXT1 ? BlockDecoder::DecodeDxt1(bytes)
                                               : BlockDecoder::DecodeDxt5(bytes);
        _decodedBlock = block;
    }
    const std::uint8_t* p = &_blockPixels[static_cast<std::size_t>((y % 4) * 4 + x % 4) * 4];
    constexpr float SCALE = 1.0f / 255.0f;
    return {p[0] * SCALE, p[1] * SCALE, p[2] * SCALE, p[3] * SCALE};
}

Color TextureSampler::Texel(int x, int y) const {
    x = std::clamp(x, 0, _textureWidth - 1);
    y = std::clamp(y, 0, _textureHeight - 1);
    if (_layout == Layout::DXT1 || _layout == Layout::DXT5)
        return BlockTexel(x, y);
    const std::uint8_t* p =
        _pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_textureWidth) +
                   static_cast<std::size_t>(x)) *
                      static_cast<std::size_t>(_bytesPerPixel);
    constexpr float SCALE = 1.0f / 255.0f;
    switch (_layout) {
        case Layout::RGBA:
            return {p[0] * SCALE, p[1] * SCALE, p[2] * SCALE, p[3] * SCALE};
        case Layout::ARGB:
            return {p[1] * SCALE, p[2] * SCALE, p[3] * SCALE, p[0] * SCALE};
        case Layout::RGB:
            return {p[0] * SCALE, p[1] * SCALE, p[2] * SCALE, 1};
        // An alpha-only texel reads as white, so a tint multiplied in keeps its own colour.
        case Layout::Alpha:
            return {1, 1, 1, p[0] * SCALE};
        case Layout::DXT1:
        case Layout::DXT5:
            break;
    }
    return Color::white();
}

// An invalid sampler has the RGBA layout and so gives an empty span too. Partial blocks at the
// edges are stored whole, hence the rounding up.
std::span<const std::uint8_t> TextureSampler::blocks() const {
    if (_layout != Layout::DXT1 && _layout != Layout::DXT5)
        return {};
    std::size_t across = static_cast<std::size_t>((_textureWidth + 3) / 4);
    std::size_t down = static_cast<std::size_t>((_textureHeight + 3) / 4);
    return {_pixels, across * down * static_cast<std::size_t>(_bytesPerPixel)};
}

std::vector<std::uint8_t> TextureSampler::DecodeRgba() const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(_textureWidth) *
                                   static_cast<std::size_t>(_textureHeight) * 4);
    if (!_pixels)
        return rgba;
    auto out = rgba.begin();
    for (int y = 0; y < _textureHeight; ++y) {
        for (int x = 0; x < _textureWidth; ++x) {
            Color texel = Texel(x, y);
            // Texel scaled the byte by 1/255 in float, so the product can land just under the
            // whole number; a plain cast would then lose one.
            for (float channel : {texel.r, texel.g, texel.b, texel.a})
                *out++ = static_cast<std::uint8_t>(std::lround(channel * 255));
        }
    }
    return rgba;
}

Color TextureSampler::Sample(float u, float v) const {
    if (!_pixels)
        return Color::white();
    // Texel centres sit at .5; samples stay inside the region so atlas neighbours never bleed in.
    float minX = _region.x, maxX = std::max(minX, _region.x + _region.width - 1);
    float minY = _region.y, maxY = std::max(minY, _region.y + _region.height - 1);
    // For a region at x = 8, 4 wide, u = 0.5 gives 8 + 2 - 0.5 = 9.5, an even mix of texels 9 and
    // 10. u = 1 gives 11.5, which is clamped to 11, and x1 stops there too.
    float x = std::clamp(_region.x + u * _region.width - 0.5f, minX, maxX);
    float y = std::clamp(_region.y + v * _region.height - 0.5f, minY, maxY);
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    int x1 = std::min(x0 + 1, static_cast<int>(maxX));
    int y1 = std::min(y0 + 1, static_cast<int>(maxY));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    Color a = Texel(x0, y0), b = Texel(x1, y0), c = Texel(x0, y1), d = Texel(x1, y1);
    auto mix = [&](float p, float q, float r, float t) {
        float bottom = p + (q - p) * fx, top = r + (t - r) * fx;
        return bottom + (top - bottom) * fy;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
            mix(a.a, b.a, c.a, d.a)};
}

}  // namespace Engine::UI
