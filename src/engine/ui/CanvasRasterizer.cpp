#include "engine/ui/CanvasRasterizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "base/ThreadPool.h"
#include "engine/Screen.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextureSampler.h"

namespace Engine::UI {

namespace {

// A pixel buffer the rasteriser writes, with screen y pointing up.
struct Surface {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    bool bottomUp = false;  // rows bottom first (render textures), else top first (bitmaps)
    Vector2 origin;         // the screen point of the surface's bottom-left corner
    // The rows [rowBegin, rowEnd) (y up) this pass may write: one band of the
    // surface when several threads draw it at once.
    int rowBegin = 0;
    int rowEnd = std::numeric_limits<int>::max();

    std::uint8_t* At(int x, int y) {
        int row = bottomUp ? y : height - 1 - y;
        return data + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)) *
                          4;
    }
};

class AlphaMask;

// Where drawing may go: a screen rect, and within it only where every alpha
// mask above leaves its graphic showing.
struct ClipRect {
    float xMin = -1e30f, yMin = -1e30f, xMax = 1e30f, yMax = 1e30f;
    std::vector<std::shared_ptr<const AlphaMask>> masks;

    // Whether the masks let the pixel whose centre is at this screen point show.
    bool Shows(float x, float y) const;
};

std::uint32_t ToByte(float channel) {
    return static_cast<std::uint32_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Straight-alpha "over" in 8-bit integers.
void BlendBytes(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a) {
    if (a == 0)
        return;
    if (a == 255) {
        dst[0] = static_cast<std::uint8_t>(r), dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b), dst[3] = 255;
        return;
    }
    std::uint32_t inv = 255 - a;
    std::uint32_t dstA = dst[3];
    if (dstA == 255) {
        // Over an opaque picture (the usual case): a plain mix.
        dst[0] = static_cast<std::uint8_t>((r * a + dst[0] * inv + 127) / 255);
        dst[1] = static_cast<std::uint8_t>((g * a + dst[1] * inv + 127) / 255);
        dst[2] = static_cast<std::uint8_t>((b * a + dst[2] * inv + 127) / 255);
        return;
    }
    std::uint32_t outA = a * 255 + dstA * inv;  // times 255
    if (outA == 0)
        return;
    auto channel = [&](std::uint32_t source, std::uint32_t target) {
        return static_cast<std::uint8_t>((source * a * 255 + target * dstA * inv + outA / 2) /
                                         outA);
    };
    dst[0] = channel(r, dst[0]);
    dst[1] = channel(g, dst[1]);
    dst[2] = channel(b, dst[2]);
    dst[3] = static_cast<std::uint8_t>((outA + 127) / 255);
}

void Blend(std::uint8_t* dst, float r, float g, float b, float a) {
    BlendBytes(dst, ToByte(r), ToByte(g), ToByte(b), ToByte(a));
}

// The pixels a quad may cover: columns [x0, x1) and rows [y0, y1) of the surface.
struct PixelSpan {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// How the pixel centres of a surface map back to a quad's coordinates u, v
// (0..1 from the bottom-left corner). A parallelogram (everything but a rect
// seen in perspective) uses the inverse of the affine map from three corners.
// Any other quad uses the inverse of the projective map (homography) from the
// unit square to its four corners, so u, v are perspective-correct; which pixels
// it covers is decided by exact edge tests on corners snapped to 1/256 pixel, so
// neighbouring quads that share an edge share each pixel on it exactly once.
class QuadMap {
public:
    static std::optional<QuadMap> For(const ScreenQuad& quad, const Surface& surface) {
        if (quad.behindCamera)
            return std::nullopt;
        QuadMap map;
        map._quad = quad;
        map._surfaceOrigin = surface.origin;
        if (quad.perspective && !IsParallelogram(quad))
            return map.BuildProjective(surface) ? std::optional(map) : std::nullopt;
        map._axisU = quad[3] - quad[0], map._axisV = quad[1] - quad[0];
        float det = map._axisU.x * map._axisV.y - map._axisU.y * map._axisV.x;
        if (std::abs(det) < 1e-8f)
            return std::nullopt;
        map._invDet = 1 / det;
        return map;
    }

    // The surface pixels to test: those whose centres lie in the quad's bounds
    // and the clip. The projective path widens the bounds by a pixel and leaves
    // the exact answer to its edge tests.
    PixelSpan Pixels(const Surface& surface, const ClipRect& clip) const {
        const auto& q = _quad.corners;
        float margin = _projective ? 1.0f : 0.0f;
        float minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x}) - margin;
        float maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x}) + margin;
        float minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y}) - margin;
        float maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y}) + margin;
        minX = std::max({minX, clip.xMin, surface.origin.x});
        minY = std::max({minY, clip.yMin, surface.origin.y});
        maxX = std::min({maxX, clip.xMax, surface.origin.x + static_cast<float>(surface.width)});
        maxY = std::min({maxY, clip.yMax, surface.origin.y + static_cast<float>(surface.height)});
        if (minX >= maxX || minY >= maxY)
            return {};
        // Pixels whose centre lies in [min, max).
        PixelSpan span{static_cast<int>(std::ceil(minX - surface.origin.x - 0.5f)),
                       static_cast<int>(std::ceil(maxX - surface.origin.x - 0.5f)),
                       static_cast<int>(std::ceil(minY - surface.origin.y - 0.5f)),
                       static_cast<int>(std::ceil(maxY - surface.origin.y - 0.5f))};
        span.x0 = std::max(span.x0, 0), span.y0 = std::max(span.y0, 0);
        span.x1 = std::min(span.x1, surface.width), span.y1 = std::min(span.y1, surface.height);
        return span;
    }

    // u, v at the centre of surface pixel (x, y); false when it lies outside the quad.
    bool ToUv(int x, int y, float& u, float& v) const {
        if (_projective)
            return ProjectiveUv(x, y, u, v);
        float px = _surfaceOrigin.x + static_cast<float>(x) + 0.5f - _quad[0].x;
        float py = _surfaceOrigin.y + static_cast<float>(y) + 0.5f - _quad[0].y;
        u = (px * _axisV.y - py * _axisV.x) * _invDet;
        v = (_axisU.x * py - _axisU.y * px) * _invDet;
        return u >= 0 && u < 1 && v >= 0 && v < 1;
    }

private:
    // Opposite corners' midpoints agree to well under a pixel's rounding: a rect
    // seen head-on through a perspective camera stays on the affine path.
    static bool IsParallelogram(const ScreenQuad& quad) {
        float extent = 0;
        for (const auto& corner : quad.corners)
            extent = std::max({extent, std::abs(corner.x), std::abs(corner.y)});
        float tolerance = 1e-3f + 4e-6f * extent;
        Vector2 skew = quad[0] + quad[2] - quad[1] - quad[3];
        return std::abs(skew.x) <= tolerance && std::abs(skew.y) <= tolerance;
    }

    bool BuildProjective(const Surface& surface) {
        _projective = true;
        // Surface-local corners on a 1/256 grid: the edge tests below are then exact in
        // doubles for corners within 65536 pixels of the surface.
        for (int i = 0; i < 4; ++i) {
            _x[i] = std::round((static_cast<double>(_quad[i].x) - surface.origin.x) * 256) / 256;
            _y[i] = std::round((static_cast<double>(_quad[i].y) - surface.origin.y) * 256) / 256;
        }
        double area = 0;
        for (int i = 0; i < 4; ++i) {
            int j = (i + 1) & 3;
            area += _x[i] * _y[j] - _x[j] * _y[i];
        }
        if (area == 0)
            return false;
        _inside = area > 0 ? 1 : -1;
        // Square (u, v) to screen: corners (0,0), (1,0), (1,1), (0,1) go to
        // bottom left, bottom right, top right, top left.
        double x0 = _x[0], y0 = _y[0], x1 = _x[3], y1 = _y[3];
        double x2 = _x[2], y2 = _y[2], x3 = _x[1], y3 = _y[1];
        double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        double den = dx1 * dy2 - dx2 * dy1;
        if (den == 0)
            return false;
        double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
        double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
        double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
        // Screen back to the square: the adjugate of [a b c; d e f; g h 1].
        _inverse = {e - f * h,     c * h - b,     b * f - c * e,  //
                    f * g - d,     a - c * g,     c * d - a * f,  //
                    d * h - e * g, b * g - a * h, a * e - b * d};
        return true;
    }

    bool ProjectiveUv(int x, int y, float& u, float& v) const {
        double px = x + 0.5, py = y + 0.5;
        for (int i = 0; i < 4; ++i) {
            int j = (i + 1) & 3;
            double edge = (_x[j] - _x[i]) * (py - _y[i]) - (_y[j] - _y[i]) * (px - _x[i]);
            if (edge * _inside > 0)
                continue;
            if (edge * _inside < 0)
                return false;
            // On the edge: it belongs to the quad on one chosen side of the edge's
            // line, the same for both quads that share it.
            bool forward = _x[i] < _x[j] || (_x[i] == _x[j] && _y[i] < _y[j]);
            if ((forward ? 1 : -1) * _inside < 0)
                return false;
        }
        const auto& m = _inverse;
        double w = m[6] * px + m[7] * py + m[8];
        if (w == 0)
            return false;
        constexpr double BELOW_ONE = 1 - 1.0 / (1 << 24);
        u = static_cast<float>(std::clamp((m[0] * px + m[1] * py + m[2]) / w, 0.0, BELOW_ONE));
        v = static_cast<float>(std::clamp((m[3] * px + m[4] * py + m[5]) / w, 0.0, BELOW_ONE));
        return true;
    }

    ScreenQuad _quad;
    Vector2 _surfaceOrigin;
    // The affine path.
    Vector2 _axisU, _axisV;
    float _invDet = 0;
    // The projective path.
    bool _projective = false;
    std::array<double, 4> _x{}, _y{};  // snapped surface-local corners
    int _inside = 1;                   // the sign of the edge tests inside the quad
    std::array<double, 9> _inverse{};
};

// Fills the pixels whose centres fall inside the quad and the clip;
// `shade(u, v, colour)` gives the colour at the quad's coordinates (0..1 from
// the bottom-left corner) and returns false to leave a pixel.
template <class Shade>
void FillQuad(Surface& surface, const ScreenQuad& quad, const ClipRect& clip, Shade&& shade) {
    // Nothing in this pass's rows (a pixel's margin over what the quad spans).
    auto [lowY, highY] = std::minmax({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    if (highY + 1 < surface.origin.y + static_cast<float>(surface.rowBegin) ||
        lowY - 1 > surface.origin.y + static_cast<float>(surface.rowEnd))
        return;
    auto map = QuadMap::For(quad, surface);
    if (!map)
        return;
    PixelSpan span = map->Pixels(surface, clip);
    span.y0 = std::max(span.y0, surface.rowBegin), span.y1 = std::min(span.y1, surface.rowEnd);
    bool masked = !clip.masks.empty();
    float u = 0, v = 0;
    Color colour;
    for (int y = span.y0; y < span.y1; ++y) {
        float screenY = surface.origin.y + static_cast<float>(y) + 0.5f;
        for (int x = span.x0; x < span.x1; ++x) {
            if (masked && !clip.Shows(surface.origin.x + static_cast<float>(x) + 0.5f, screenY))
                continue;
            if (!map->ToUv(x, y, u, v) || !shade(u, v, colour))
                continue;
            Blend(surface.At(x, y), colour.r, colour.g, colour.b, colour.a);
        }
    }
}

// One colour over a quad; an upright one is filled row by row.
void FillSolid(Surface& surface, const ScreenQuad& quad, const ClipRect& clip, Color color) {
    if (quad.behindCamera)
        return;
    bool upright = quad[0].x == quad[1].x && quad[0].y == quad[3].y && quad[2].x == quad[3].x &&
                   quad[1].y == quad[2].y && quad[3].x > quad[0].x && quad[1].y > quad[0].y;
    if (!upright || !clip.masks.empty()) {
        FillQuad(surface, quad, clip, [&](float, float, Color& out) {
            out = color;
            return true;
        });
        return;
    }
    float minX = std::max({quad[0].x, clip.xMin, surface.origin.x});
    float maxX =
        std::min({quad[3].x, clip.xMax, surface.origin.x + static_cast<float>(surface.width)});
    float minY = std::max({quad[0].y, clip.yMin, surface.origin.y});
    float maxY =
        std::min({quad[1].y, clip.yMax, surface.origin.y + static_cast<float>(surface.height)});
    if (minX >= maxX || minY >= maxY)
        return;
    int x0 = std::max(0, static_cast<int>(std::ceil(minX - surface.origin.x - 0.5f)));
    int x1 = std::min(surface.width, static_cast<int>(std::ceil(maxX - surface.origin.x - 0.5f)));
    int y0 = std::max(0, static_cast<int>(std::ceil(minY - surface.origin.y - 0.5f)));
    int y1 = std::min(surface.height, static_cast<int>(std::ceil(maxY - surface.origin.y - 0.5f)));
    y0 = std::max(y0, surface.rowBegin), y1 = std::min(y1, surface.rowEnd);
    std::uint32_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b),
                  a = ToByte(color.a);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* pixel = surface.At(x0, y);
        for (int x = x0; x < x1; ++x, pixel += 4)
            BlendBytes(pixel, r, g, b, a);
    }
}

// Draws one graphic's pixels into a surface, or into the band of it the
// surface names. Everything read from the scene is read when the painter is
// made, on the main thread; the painters of one picture then run on several
// threads at once, each over its own band, so a painter writes only its band
// and keeps whatever it changes (a sampler's decoded block) to itself.
struct Painter {
    std::function<void(Surface&)> paint;
    float low = 0, high = -1;  // the screen y it may reach, from its quads and clip

    explicit operator bool() const { return static_cast<bool>(paint); }
    // Whether it may write a row of the surface's band (with a pixel's margin).
    bool Reaches(const Surface& surface) const {
        return high + 1 >= surface.origin.y + static_cast<float>(surface.rowBegin) &&
               low - 1 <= surface.origin.y + static_cast<float>(surface.rowEnd);
    }
};

float SampleCoverage(const GlyphBitmap& glyph, float u, float v) {
    // v runs up, the coverage rows down.
    int x = std::clamp(static_cast<int>(u * static_cast<float>(glyph.width)), 0, glyph.width - 1);
    int y = std::clamp(static_cast<int>((1 - v) * static_cast<float>(glyph.height)), 0,
                       glyph.height - 1);
    return glyph.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width) +
                          static_cast<std::size_t>(x)] /
           255.0f;
}

// The mean coverage over the texel rectangle [x0, x1) x [y0, y1) (x right,
// y down, in texels), none outside the bitmap: what a screen pixel whose
// footprint that is sees of the glyph.
float AreaCoverage(const GlyphBitmap& glyph, float x0, float x1, float y0, float y1) {
    int columnBegin = std::max(0, static_cast<int>(std::floor(x0)));
    int columnEnd = std::min(glyph.width, static_cast<int>(std::ceil(x1)));
    int rowBegin = std::max(0, static_cast<int>(std::floor(y0)));
    int rowEnd = std::min(glyph.height, static_cast<int>(std::ceil(y1)));
    float sum = 0;
    for (int row = rowBegin; row < rowEnd; ++row) {
        float height =
            std::min(y1, static_cast<float>(row + 1)) - std::max(y0, static_cast<float>(row));
        const std::uint8_t* line =
            &glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width)];
        float across = 0;
        for (int column = columnBegin; column < columnEnd; ++column) {
            float width = std::min(x1, static_cast<float>(column + 1)) -
                          std::max(x0, static_cast<float>(column));
            across += width * static_cast<float>(line[column]);
        }
        sum += height * across;
    }
    return sum / ((x1 - x0) * (y1 - y0) * 255.0f);
}

// Maps 0..1 across a rect whose two ends keep their border sizes to the
// sprite's 0..1, where the borders take `startUv` and `endUv` of it.
float SliceAxis(float t, float length, float start, float end, float startUv, float endUv) {
    float x = t * length;
    if (x < start)
        return start > 0 ? x / start * startUv : 0;
    if (x > length - end)
        return end > 0 ? 1 - (length - x) / end * endUv : 1;
    float middle = length - start - end;
    return middle > 0 ? startUv + (x - start) / middle * (1 - startUv - endUv) : startUv;
}

std::function<void(Surface&)> TextPaint(const DrawItem& item, const ClipRect& clip) {
    return [glyphs = item.glyphs, clip, second = item.sampler](Surface& surface) {
        TextureSampler own = second;  // this band's own decoded block
        for (const TextQuad& quad : glyphs) {
            if (!quad.glyph) {
                Vector2 from = quad.from, to = quad.to;
                float fade = quad.tint.a;
                FillQuad(surface, quad.quad, clip, [&](float u, float v, Color& out) {
                    Color texel =
                        own.Sample(from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * v);
                    out = {texel.r, texel.g, texel.b, texel.a * fade};
                    return out.a > 0;
                });
                continue;
            }
            FillQuad(surface, quad.quad, clip, [&](float u, float v, Color& out) {
                float coverage = 0;
                if (quad.area) {
                    float x = quad.origin.x + u * quad.across.x;
                    float y = quad.origin.y + v * quad.across.y;
                    Vector2 half = quad.footprint * 0.5f;
                    coverage =
                        AreaCoverage(*quad.glyph, x - half.x, x + half.x, y - half.y, y + half.y);
                } else {
                    coverage = SampleCoverage(*quad.glyph, u, v);
                }
                if (coverage <= 0)
                    return false;
                out = {quad.tint.r, quad.tint.g, quad.tint.b, quad.tint.a * coverage};
                return true;
            });
        }
    };
}

std::function<void(Surface&)> SolidPaint(const DrawItem& item, const ClipRect& clip) {
    // No sprite: the rect in the image's colour, as a white texture would give.
    if (!item.partlyFilled()) {
        return [quad = item.quad, clip, tint = item.tint](Surface& surface) {
            FillSolid(surface, quad, clip, tint);
        };
    }
    return [quad = item.quad, clip, tint = item.tint, fill = item.fill](Surface& surface) {
        FillQuad(surface, quad, clip, [&](float u, float v, Color& out) {
            if (!fill.Inside(u, v))
                return false;
            out = tint;
            return true;
        });
    };
}

std::function<void(Surface&)> SpritePaint(const DrawItem& item, const ClipRect& clip) {
    // Each band samples with its own copy: a sampler keeps the block it decoded last.
    auto shaded = [quad = item.quad, clip, tint = item.tint,
                   sampler = item.sampler](auto sampleAt) -> std::function<void(Surface&)> {
        return [quad, clip, tint, sampler, sampleAt](Surface& surface) {
            TextureSampler own = sampler;
            FillQuad(surface, quad, clip, [&](float u, float v, Color& out) {
                float su = 0, sv = 0;
                if (!sampleAt(u, v, su, sv))
                    return false;
                Color texel = own.Sample(su, sv);
                out = {texel.r * tint.r, texel.g * tint.g, texel.b * tint.b, texel.a * tint.a};
                return out.a > 0;
            });
        };
    };
    switch (item.type) {
        case Image::Type::Sliced:
            return shaded([slice = item.slice](float u, float v, float& su, float& sv) {
                su = SliceAxis(u, slice.width, slice.left, slice.right, slice.uv.left,
                               slice.uv.right);
                sv = SliceAxis(v, slice.height, slice.bottom, slice.top, slice.uv.bottom,
                               slice.uv.top);
                return true;
            });
        case Image::Type::Tiled:
            return shaded([tile = item.tile](float u, float v, float& su, float& sv) {
                float x = u * tile.width / tile.tileWidth, y = v * tile.height / tile.tileHeight;
                su = x - std::floor(x), sv = y - std::floor(y);
                return true;
            });
        case Image::Type::Filled:
            return shaded([fill = item.fill](float u, float v, float& su, float& sv) {
                su = u, sv = v;
                return fill.Inside(u, v);
            });
        case Image::Type::Simple:
            break;
    }
    return shaded([](float u, float v, float& su, float& sv) {
        su = u, sv = v;
        return true;
    });
}

std::function<void(Surface&)> RawPaint(const DrawItem& item, const ClipRect& clip) {
    return [quad = item.quad, clip, tint = item.tint, sampler = item.sampler,
            uv = item.uvRect](Surface& surface) {
        TextureSampler own = sampler;  // this band's own decoded block
        FillQuad(surface, quad, clip, [&](float u, float v, Color& out) {
            if (!own.valid()) {
                out = tint;
                return true;
            }
            float su = uv.x + u * uv.width, sv = uv.y + v * uv.height;
            Color texel = own.Sample(su - std::floor(su), sv - std::floor(sv));
            out = {texel.r * tint.r, texel.g * tint.g, texel.b * tint.b, texel.a * tint.a};
            return out.a > 0;
        });
    };
}

// The painter of one item, inside `clip` (the item's clip with its masks' pictures).
Painter PaintItem(const DrawItem& item, const ClipRect& clip) {
    Painter painter{{}, item.low, item.high};
    switch (item.kind) {
        case DrawItem::Kind::Solid:
            painter.paint = SolidPaint(item, clip);
            break;
        case DrawItem::Kind::Sprite:
            painter.paint = SpritePaint(item, clip);
            break;
        case DrawItem::Kind::Raw:
            painter.paint = RawPaint(item, clip);
            break;
        case DrawItem::Kind::Text:
            painter.paint = TextPaint(item, clip);
            break;
    }
    return painter;
}

// --- masks ---

// The picture of a mask's graphic over the screen rect it covers, kept for its
// alpha: what is drawn under the mask shows only where that alpha is above 0,
// so a round sprite clips its children round.
class AlphaMask {
public:
    explicit AlphaMask(const DrawMask& mask) {
        const DrawClip& bounds = mask.bounds;
        _x0 = static_cast<int>(std::floor(bounds.xMin)),
        _y0 = static_cast<int>(std::floor(bounds.yMin));
        _width = std::max(0, static_cast<int>(std::ceil(bounds.xMax)) - _x0);
        _height = std::max(0, static_cast<int>(std::ceil(bounds.yMax)) - _y0);
        _pixels.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4, 0);
        Surface surface{_pixels.data(),
                        _width,
                        _height,
                        true,
                        {static_cast<float>(_x0), static_cast<float>(_y0)}};
        if (auto painter = PaintItem(mask.graphic, ClipRect{}))
            painter.paint(surface);
    }

    bool Shows(float x, float y) const {
        int column = static_cast<int>(std::floor(x)) - _x0,
            row = static_cast<int>(std::floor(y)) - _y0;
        if (column < 0 || row < 0 || column >= _width || row >= _height)
            return false;
        return _pixels[(static_cast<std::size_t>(row) * static_cast<std::size_t>(_width) +
                        static_cast<std::size_t>(column)) *
                           4 +
                       3] > 0;
    }

private:
    int _x0 = 0, _y0 = 0, _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;  // RGBA, bottom row first
};

bool ClipRect::Shows(float x, float y) const {
    for (const auto& mask : masks) {
        if (!mask->Shows(x, y))
            return false;
    }
    return true;
}

// The CPU's clips of one picture's items: each mask's picture is drawn once,
// however many items lie under it.
class MaskPictures {
public:
    ClipRect ClipOf(const DrawClip& clip) {
        ClipRect rect{clip.xMin, clip.yMin, clip.xMax, clip.yMax, {}};
        for (const auto& mask : clip.masks) {
            auto& picture = _pictures[mask.get()];
            if (!picture)
                picture = std::make_shared<const AlphaMask>(*mask);
            rect.masks.push_back(picture);
        }
        return rect;
    }

private:
    std::map<const DrawMask*, std::shared_ptr<const AlphaMask>> _pictures;
};

int bandThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));

// The painters of one picture run over the surface cut into bands of rows.
// Whoever is free takes the next band: the calling thread and the pool's
// workers alike, so a worker slow to start costs no more than drawing alone.
// Every pixel sees the same painters in the same order as on one thread, so
// the picture is the same to the bit.
class BandedPaint {
public:
    BandedPaint(const Surface& surface, const std::vector<Painter>& painters, int bands)
        : _surface(surface), _painters(painters), _bands(bands) {}

    // Paints bands until none is left to take.
    void Run() {
        for (int band; (band = _next.fetch_add(1)) < _bands;) {
            Surface part = _surface;
            part.rowBegin = _surface.height * band / _bands;
            part.rowEnd = _surface.height * (band + 1) / _bands;
            for (const auto& painter : _painters) {
                if (painter.Reaches(part))
                    painter.paint(part);
            }
            std::lock_guard lock(_mutex);
            if (++_done == _bands)
                _finished.notify_all();
        }
    }

    void WaitForAll() {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [this] { return _done == _bands; });
    }

private:
    const Surface _surface;
    const std::vector<Painter>& _painters;  // read only while a band is taken
    const int _bands;
    std::atomic<int> _next{0};
    std::mutex _mutex;
    std::condition_variable _finished;
    int _done = 0;
};

void PaintInBands(const Surface& surface, const std::vector<Painter>& painters) {
    // Thin bands cost more in painters run than they save; two bands a thread
    // even out bands of unequal work.
    constexpr int MIN_ROWS = 32;
    int bands = bandThreads == 1 ? 1 : std::clamp(surface.height / MIN_ROWS, 1, bandThreads * 2);
    auto work = std::make_shared<BandedPaint>(surface, painters, bands);
    // A worker that starts after the last band is taken finds nothing to do; the
    // work it holds outlives this call.
    for (int helper = 1; helper < std::min(bandThreads, bands); ++helper)
        Vorn::ThreadPool::Shared().QueueUserWorkItem([work] { work->Run(); });
    work->Run();
    work->WaitForAll();
}

void Draw(Surface& surface, const std::vector<DrawItem>& items) {
    MaskPictures masks;
    std::vector<Painter> painters;
    painters.reserve(items.size());
    for (const auto& item : items)
        painters.push_back(PaintItem(item, masks.ClipOf(item.clip)));
    // The items hold the textures and glyphs the painters read until every band is done.
    PaintInBands(surface, painters);
}

void Clear(Surface& surface, const std::optional<DrawList::Clear>& clear) {
    if (!clear)
        return;
    Color background = clear->color;
    std::uint8_t rgba[4];
    for (int i = 0; i < 4; ++i) {
        float channel = i == 0   ? background.r
                        : i == 1 ? background.g
                        : i == 2 ? background.b
                                 : background.a;
        rgba[i] = static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
    }
    const Rect& area = clear->area;
    int x0 = std::max(0, static_cast<int>(std::lround(area.xMin() - surface.origin.x)));
    int y0 = std::max(0, static_cast<int>(std::lround(area.yMin() - surface.origin.y)));
    int x1 = std::min(surface.width, static_cast<int>(std::lround(area.xMax() - surface.origin.x)));
    int y1 =
        std::min(surface.height, static_cast<int>(std::lround(area.yMax() - surface.origin.y)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            std::copy(rgba, rgba + 4, surface.At(x, y));
    }
}

}  // namespace

void CanvasRasterizer::SetThreads(int threads) {
    bandThreads = std::max(1, threads);
}

int CanvasRasterizer::threads() {
    return bandThreads;
}

Bitmap CanvasRasterizer::RenderScreen() {
    Bitmap bitmap(std::max(1, Screen::width()), std::max(1, Screen::height()), Color::black());
    Surface surface{bitmap.pixels().data(), bitmap.width(), bitmap.height(), false, {0, 0}};
    for (const auto& pass : DrawList::ForScreen()) {
        Clear(surface, pass.clear);
        Draw(surface, pass.items);
    }
    return bitmap;
}

void CanvasRasterizer::RenderCamera(const Camera& camera, RenderTexture& target) {
    Rect pixels = camera.pixelRect();
    Surface surface{
        target.pixels().data(), target.width(), target.height(), true, {pixels.x, pixels.y}};
    DrawList::Pass pass = DrawList::ForCamera(camera);
    Clear(surface, pass.clear);
    Draw(surface, pass.items);
}

void CanvasRasterizer::DrawCanvases(const std::vector<std::shared_ptr<Canvas>>& roots,
                                    Bitmap& target) {
    Surface surface{target.pixels().data(), target.width(), target.height(), false, {0, 0}};
    Draw(surface, DrawList::ForCanvases(roots));
}

Bitmap CanvasRasterizer::DrawScreen() {
    return RenderScreen();
}

void CanvasRasterizer::DrawCamera(const Camera& camera, RenderTexture& target) {
    RenderCamera(camera, target);
}

}  // namespace Engine::UI
