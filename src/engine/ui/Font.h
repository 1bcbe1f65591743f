#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Engine::UI {

// Metrics of one glyph at a pixel size, relative to the pen on the baseline
// (y up): the ink box and the advance to the next pen position.
struct GlyphMetrics {
    float advance = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A glyph's coverage and where its top-left pixel sits relative to the pen on
// the baseline (x right, y down, in pixels).
struct GlyphBitmap {
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    std::vector<std::uint8_t> coverage;
};

// A TrueType font read with stb_truetype. Sizes are em sizes in pixels.
class Font : public Object {
public:
    // Raises FileNotFoundException or FormatException.
    static std::shared_ptr<Font> Load(const std::string& path);
    static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
    // DejaVu Sans from the system's fonts (Debian's fonts-dejavu-core).
    static std::shared_ptr<Font> Default();

    ~Font() override;
    GlyphMetrics Glyph(char32_t codePoint, float size) const;
    float Kerning(char32_t left, char32_t right, float size) const;
    float Ascent(float size) const;
    float Descent(float size) const;  // negative
    float LineHeight(float size) const;
    bool HasCharacter(char32_t codePoint) const;
    // 8-bit coverage of a glyph's ink box (row 0 at the top).
    std::vector<std::uint8_t> Rasterize(char32_t codePoint, float size, int& width,
                                        int& height) const;
    GlyphBitmap RasterizeGlyph(char32_t codePoint, float size) const;

    std::string TypeName() const override { return "Font"; }

private:
    Font() = default;
    struct Info;
    std::vector<std::uint8_t> _bytes;
    std::unique_ptr<Info> _info;
};

}  // namespace Engine::UI
