#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextureSampler.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

class Canvas;
struct GlyphBitmap;

// A quad on screen: bottom left, top left, top right, bottom right.
struct ScreenQuad {
    std::array<Vector2, 4> corners;
    // Each corner's distance in front of a perspective camera; 1 elsewhere.
    std::array<float, 4> depths{1, 1, 1, 1};
    // Seen through a perspective camera, where a rect may project to any convex quad.
    bool perspective = false;
    // A corner at or behind the camera's near plane: such a quad is not drawn, as
    // its projection folds through infinity and no clipping against the plane is done.
    bool behindCamera = false;

    const Vector2& operator[](std::size_t i) const { return corners[i]; }
};

struct DrawMask;

// Where an item may draw: the pixels whose centres lie in a screen rect and,
// within it, where every mask above (a Mask whose graphic has a sprite) leaves
// its graphic showing.
struct DrawClip {
    float xMin = -1e30f, yMin = -1e30f, xMax = 1e30f, yMax = 1e30f;
    std::vector<std::shared_ptr<const DrawMask>> masks;

    void Intersect(const DrawClip& o);
    bool empty() const { return xMin >= xMax || yMin >= yMax; }
};

// A sliced image's borders keep their size: local sizes of the rect and of
// its borders (shrunk to fit), and the borders' share of the sprite.
struct SliceShape {
    float width = 0, height = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
    SpriteBorder uv;
};

// A tiled image repeats its sprite at the sprite's size across the rect.
struct TileShape {
    float width = 0, height = 0;
    float tileWidth = 0, tileHeight = 0;
};

// The part of a filled image that shows.
struct FillShape {
    Image::FillMethod method = Image::FillMethod::Horizontal;
    int origin = 0;
    float amount = 1;
    bool clockwise = true;

    // Whether the point (u, v) of the rect (0..1 from its bottom-left corner) shows.
    bool Inside(float u, float v) const;
};

// One quad of a text: a glyph's coverage in its colour, or (no glyph) a cell
// of the text's second texture (an emoji's atlas cell) in the texture's own
// colours, faded by the tint's alpha, across the second coordinates `from`
// (bottom left) to `to` (top right).
struct TextQuad {
    ScreenQuad quad;
    std::shared_ptr<const GlyphBitmap> glyph;
    Color tint;
    Vector2 from, to;
    // A glyph seen in perspective (`area`): its bitmap is drawn finer than the
    // screen and each pixel takes the mean coverage under its footprint. The
    // quad is then the bitmap's box widened by a pixel each way; at u, v across
    // it the texel (x right, y down) is origin + (u * across.x, v * across.y),
    // and a pixel covers `footprint` texels. Otherwise the quad is the bitmap's.
    bool area = false;
    Vector2 origin, across, footprint;
};

// One graphic as it lands on screen, with everything read from the scene that
// drawing it needs: the renderers draw the items of a list in order, each
// blended over what is below.
struct DrawItem {
    enum class Kind {
        Solid,   // an image without a sprite: its rect in its colour (or the filled part)
        Sprite,  // an image's sprite, as its type lays it out
        Raw,     // a raw image's texture across its uv rect (its colour without one)
        Text,    // glyphs and emoji cells
    };
    Kind kind = Kind::Solid;
    DrawClip clip;
    ScreenQuad quad;  // all but text
    Color tint;       // with the canvas groups' alpha in it
    // Sprite: the sprite; Raw: the texture; Text: the second texture (emoji cells).
    TextureSampler sampler;
    Image::Type type = Image::Type::Simple;  // Solid and Sprite
    SliceShape slice;
    TileShape tile;
    FillShape fill;
    Rect uvRect;                   // Raw
    std::vector<TextQuad> glyphs;  // Text
    // The screen rows it may reach, from its quads and its clip.
    float low = 0, high = -1;

    // A solid item that shows only a part of its rect.
    bool partlyFilled() const { return type == Image::Type::Filled && fill.amount < 1; }
};

// A Mask's graphic, whose alpha clips what is drawn under it to the screen
// rect `bounds`.
struct DrawMask {
    DrawItem graphic;
    DrawClip bounds;
};

// The engine's UI read once into the items the renderers draw: the graphics
// of the canvases in the order the raycasts see them (sorting order, then
// hierarchy order), each with the masks above it and faded by its canvas
// groups. The CPU rasteriser and a GPU renderer draw the same lists, so both
// read the scene by the same rules. Main thread only.
class DrawList {
public:
    // A camera's viewport cleared to its background colour before its items.
    struct Clear {
        Rect area;
        Color color;
    };
    struct Pass {
        std::optional<Clear> clear;
        std::vector<DrawItem> items;
    };

    // The screen as shown: each camera without a target texture, by depth,
    // clears its viewport and draws the canvases bound to it; the overlay
    // canvases go on top, in a pass of their own.
    static std::vector<Pass> ForScreen();
    // What `camera` sees: its clear and its canvases.
    static Pass ForCamera(const Camera& camera);
    // The items of root canvases (and the canvases inside them).
    static std::vector<DrawItem> ForCanvases(const std::vector<std::shared_ptr<Canvas>>& roots);
};

}  // namespace Engine::UI
