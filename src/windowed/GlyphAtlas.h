#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "engine/render/RectanglePacker.h"

namespace Engine::UI {
struct GlyphBitmap;
}

namespace Engine::Windowed {

// The glyph coverage the GPU renderer draws text from: one single-channel GL
// texture that glyph bitmaps are put in as they are first drawn, on shelves
// left to right. When it is full it is emptied and filled again (the renderer
// draws what it has queued first). Needs a current GL context. Main thread only.
class GlyphAtlas {
public:
    static constexpr int SIZE = 1024;

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    std::uint32_t texture() const { return _texture; }
    // Where `glyph` lies in the atlas (x, y of its top row, width, height), put
    // there now if it is new; nothing when the atlas has no room left for it.
    std::optional<PackedRect> Place(const std::shared_ptr<const UI::GlyphBitmap>& glyph);
    // Forgets every glyph.
    void Clear();

private:
    std::uint32_t _texture = 0;
    // Held, so a glyph's address names it as long as it is placed.
    std::map<const UI::GlyphBitmap*, std::pair<std::shared_ptr<const UI::GlyphBitmap>, PackedRect>>
        _placed;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
};

}  // namespace Engine::Windowed
