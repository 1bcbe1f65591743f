#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace Engine {
class Object;
class Sprite;
}  // namespace Engine

namespace Engine::UI {

// Nine-slice borders of a sprite, in the order sprites keep them.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

// Reads the pixels of a sprite's rectangle of its texture, or of a whole
// texture, for the rasteriser: bilinear samples at 0..1 across the region
// (v up), never bleeding past its edges. DXT1 and DXT5 textures are decoded a
// block at a time as texels are read. Holds the texture while it lives.
// Main thread only.
class TextureSampler {
public:
    // Invalid for no sprite, or a texture in a format it cannot read.
    static TextureSampler ForSprite(const std::shared_ptr<Sprite>& sprite);
    // A render texture or a 2D texture (readable on the CPU or not).
    static TextureSampler ForTexture(const std::shared_ptr<Object>& texture);

    bool valid() const { return _pixels != nullptr; }
    // The region's size in canvas units (100 per unit of the sprite's pixels per unit).
    Vector2 size() const { return _size; }
    SpriteBorder border() const { return _border; }
    // The borders as fractions of the region.
    SpriteBorder borderUv() const;
    Color Sample(float u, float v) const;

    // For a renderer that uploads textures: the texture read (a Texture2D or a
    // RenderTexture), its size, and the region sampled in texels (bottom row 0).
    const std::shared_ptr<const Object>& texture() const { return _texture; }
    int textureWidth() const { return _textureWidth; }
    int textureHeight() const { return _textureHeight; }
    const Rect& region() const { return _region; }
    // The texture's block-compressed data (DXT1 or DXT5, rows of blocks bottom
    // first), or empty for an uncompressed one.
    bool dxt1() const { return _layout == Layout::DXT1; }
    std::span<const std::uint8_t> blocks() const;
    // The whole texture as RGBA bytes, bottom row first, as Sample reads it
    // (block formats decoded).
    std::vector<std::uint8_t> DecodeRgba() const;

private:
    enum class Layout { RGBA, RGB, ARGB, Alpha, DXT1, DXT5 };
    // Takes a 2D texture of a format it can read, from the data the device holds.
    bool Use(const std::shared_ptr<Object>& texture);
    Color Texel(int x, int y) const;
    Color BlockTexel(int x, int y) const;

    std::shared_ptr<const Object> _holder;
    std::shared_ptr<const Object> _texture;
    const std::uint8_t* _pixels = nullptr;  // bottom row first
    Layout _layout = Layout::RGBA;
    int _bytesPerPixel = 4;  // bytes per block for the block formats
    int _textureWidth = 0;
    int _textureHeight = 0;
    Rect _region;  // in texels
    Vector2 _size;
    SpriteBorder _border;  // canvas units
    SpriteBorder _borderTexels;
    // The last block decoded: bilinear taps and neighbouring pixels mostly read the same one.
    mutable std::size_t _decodedBlock = SIZE_MAX;
    mutable std::array<std::uint8_t, 64> _blockPixels{};
};

}  // namespace Engine::UI
