#include "windowed/GlyphAtlas.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/ui/Font.h"

namespace Engine::Windowed {

namespace {

// Free texels between glyphs, so no sample of one reads its neighbour.
constexpr int PADDING = 1;

}  // namespace

GlyphAtlas::GlyphAtlas() {
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, SIZE, SIZE, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GlyphAtlas::~GlyphAtlas() {
    glDeleteTextures(1, &_texture);
}

std::optional<PackedRect> GlyphAtlas::Place(const std::shared_ptr<const UI::GlyphBitmap>& glyph) {
    auto found = _placed.find(glyph.get());
    if (found != _placed.end())
        return found->second.second;
    int width = glyph->width, height = glyph->height;
    if (width <= 0 || height <= 0 || width > SIZE || height > SIZE)
        return std::nullopt;
    // Glyphs arrive one at a time, so a shelf at a time rather than the
    // packer's all-at-once placing.
    if (_shelfX + width > SIZE) {
        _shelfY += _shelfHeight + PADDING;
        _shelfX = 0, _shelfHeight = 0;
    }
    if (_shelfY + height > SIZE)
        return std::nullopt;
    PackedRect rect{_shelfX, _shelfY, width, height, 0};
    _shelfX += width + PADDING;
    _shelfHeight = std::max(_shelfHeight, height);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The coverage rows go in top row first, at increasing texel rows.
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, width, height, GL_RED, GL_UNSIGNED_BYTE,
                    glyph->coverage.data());
    _placed.emplace(glyph.get(), std::make_pair(glyph, rect));
    return rect;
}

void GlyphAtlas::Clear() {
    _placed.clear();
    _shelfX = _shelfY = _shelfHeight = 0;
}

}  // namespace Engine::Windowed
