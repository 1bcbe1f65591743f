/*
 * Reads TrueType fonts with stb_truetype and answers questions about glyph sizes, spacing and
 * pixels. Load reads a file and hands its bytes to FromBytes, which parses them once; the other
 * methods then only read the parsed data. Font units are turned into pixels by a scale worked out
 * from the em size on each call, so one Font serves any text size.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/Exceptions.h"

namespace Engine::UI {

// The vertical metrics are kept in unscaled font units, read once when the font is made.
struct Font::Info {
    stbtt_fontinfo font;
    int ascent = 0, descent = 0, lineGap = 0;
};

// Defined here, where Info is complete, because the unique_ptr holding it needs the full type to
// delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Vorn::FileNotFoundException("Could not find file '" + path + "'.");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    // Only the file name becomes the font's name: "fonts/Title.ttf" gives "Title.ttf", and a path
    // without a slash is used whole.
    auto slash = path.find_last_of('/');
    return FromBytes(std::move(bytes), path.substr(slash == std::string::npos ? 0 : slash + 1));
}

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
    std::shared_ptr<Font> font(new Font());
    font->SetName(std::move(name));
    // stbtt_fontinfo points into this data instead of copying it, so the bytes must be in their
    // final place before stbtt_InitFont and stay unchanged as long as the font lives.
    font->_bytes = std::move(bytes);
    font->_info = std::make_unique<Info>();
    int offset = stbtt_GetFontOffsetForIndex(font->_bytes.data(), 0);
    if (font->_bytes.size() < 12 || offset < 0 ||
        !stbtt_InitFont(&font->_info->font, font->_bytes.data(), offset)) {
        throw Vorn::FormatException("'" + font->name() + "' is not a TrueType font.");
    }
    stbtt_GetFontVMetrics(&font->_info->font, &font->_info->ascent, &font->_info->descent,
                          &font->_info->lineGap);
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Loaded on the first call and shared afterwards. If loading throws, the static stays
    // uninitialised and the next call tries again.
    static std::shared_ptr<Font> font = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return font;
}

GlyphMetrics Font::Glyph(char32_t codePoint, float size) const {
    // Maps one em to size pixels. In a font with 2048 units per em, size 16 gives 16 / 2048, so an
    // advance of 1024 units becomes 8 pixels.
    float scale = stbtt_ScaleForMappingEmToPixels(&_info->font, size);
    int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A character the font lacks yields index 0, the missing-glyph shape, whose metrics are then
    // returned.
    int glyph = stbtt_FindGlyphIndex(&_info->font, static_cast<int>(codePoint));
    stbtt_GetGlyphHMetrics(&_info->font, glyph, &advance, &bearing);
    GlyphMetrics metrics;
    metrics.advance = static_cast<float>(advance) * scale;
    // Fails for glyphs without an outline, such as a space; the box then keeps its defaults and
    // only the advance counts.
    if (stbtt_GetGlyphBox(&_info->font, glyph, &x0, &y0, &x1, &y1)) {
        metrics.minX = static_cast<float>(x0) * scale;
        metrics.minY = static_cast<float>(y0) * scale;
        metrics.maxX = static_cast<float>(x1) * scale;
        metrics.maxY = static_cast<float>(y1) * scale;
    }
    return metrics;
}

// The amount to add to the left glyph's advance when the right one follows; negative values pull
// the pair together.
float Font::Kerning(char32_t left, char32_t right, float size) const {
    float scale = stbtt_ScaleForMappingEmToPixels(&_info->font, size);
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&_info->font, static_cast<int>(left),
                                                            static_cast<int>(right))) *
           scale;
}

float Font::Ascent(float size) const {
    return static_cast<float>(_info->ascent) * stbtt_ScaleForMappingEmToPixels(&_info->font, size);
}

float Font::Descent(float size) const {
    return static_cast<float>(_info->descent) * stbtt_ScaleForMappingEmToPixels(&_info->font, size);
}

float Font::LineHeight(float size) const {
    // Descent is normally negative, below the baseline, so subtracting it adds its depth: 1900 -
    // (-500) + 0 is 2400 units, or 18.75 pixels at size 16 with 2048 units per em.
    return static_cast<float>(_info->ascent - _info->descent + _info->lineGap) *
           stbtt_ScaleForMappingEmToPixels(&_info->font, size);
}

bool Font::HasCharacter(char32_t codePoint) const {
    return stbtt_FindGlyphIndex(&_info->font, static_cast<int>(codePoint)) != 0;
}

std::vector<std::uint8_t> Font::Rasterize(char32_t codePoint, float size, int& width,
                                          int& height) const {
    float scale = stbtt_ScaleForMappingEmToPixels(&_info->font, size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&_info->font, static_cast<int>(codePoint), scale, scale, &x0, &y0,
                                &x1, &y1);
    width = std::max(0, x1 - x0);
    height = std::max(0, y1 - y0);
    // One coverage byte per pixel, from 0 to 255, in rows from the top without padding, which is
    // why width is also passed as the stride. A blank glyph gives an empty vector.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height));
    if (!coverage.empty()) {
        stbtt_MakeCodepointBitmap(&_info->font, coverage.data(), width, height, width, scale, scale,
                                  static_cast<int>(codePoint));
    }
    return coverage;
}

GlyphBitmap Font::RasterizeGlyph(char32_t codePoint, float size) const {
    float scale = stbtt_ScaleForMappingEmToPixels(&_info->font, size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&_info->font, static_cast<int>(codePoint), scale, scale, &x0, &y0,
                                &x1, &y1);
    GlyphBitmap glyph;
    glyph.width = std::max(0, x1 - x0);
    glyph.height = std::max(0, y1 - y0);
    // The bitmap's top left corner relative to the pen position on the baseline, with y pointing
    // down. A box from y = -12 to y = 3 has height 15 and offsetY -12, so it starts 12 pixels
    // above the baseline.
    glyph.offsetX = x0;
    glyph.offsetY = y0;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                          static_cast<std::size_t>(glyph.height));
    if (!glyph.coverage.empty()) {
        stbtt_MakeCodepointBitmap(&_info->font, glyph.coverage.data(), glyph.width, glyph.height,
                                  glyph.width, scale, scale, static_cast<int>(codePoint));
    }
    return glyph;
}

}  // namespace Engine::UI
