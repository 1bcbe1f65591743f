/*
 * Lays out text as quads, four vertices per code point, in local units around a pivot. Populate
 * decodes the UTF-8 text, Itemize turns it into items with size, colour and advance, BreakLines
 * groups those into lines, and Populate then walks the lines from the top down and writes the
 * vertices. One index rule ties the stages together: item i is code point i and owns vertices 4i
 * to 4i+3, so spaces, line breaks and tag characters that draw nothing keep empty quads. Callers
 * can map quads back to characters by that rule.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/Utf8.h"
#include "engine/ui/Font.h"

namespace Engine::UI {

namespace {

// Glyph and Quad get real corners; Empty is a tag character with no width; Space is where a line
// may break; LineBreak ends one.
enum class ItemKind { Glyph, Empty, Quad, LineBreak, Space };

struct Item {
    ItemKind kind = ItemKind::Glyph;
    char32_t codePoint = 0;
    float size = 0;     // font size, or the quad's side
    float advance = 0;  // pen movement
    Color color;
    float quadWidth = 1;  // quad tag: width factor of its square
};

// Parses "#rrggbb", "#rrggbbaa" or a few colour names.
bool ParseColor(const std::string& value, Color& color) {
    static const struct {
        const char* name;
        Color color;
    } names[] = {{"white", Color::white()}, {"black", Color::black()},
                 {"red", Color::red()},     {"green", Color::green()},
                 {"blue", {0, 0, 1, 1}},    {"yellow", {1, 0.92f, 0.016f, 1}}};
    for (const auto& n : names) {
        if (value == n.name) {
            color = n.color;
            return true;
        }
    }
    // Seven characters hold six hex digits, nine hold eight with alpha: #ff8000 gives 1, 128/255,
    // 0 and alpha 1.
    if (value.size() != 7 && value.size() != 9)
        return false;
    if (value[0] != '#')
        return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(value[i])))
            return false;
    }
    auto channel = [&](std::size_t at) {
        return static_cast<float>(std::strtol(value.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
    };
    color = {channel(1), channel(3), channel(5), value.size() == 9 ? channel(7) : 1.0f};
    return true;
}

// Attribute value of `key` inside a quad tag ("size=20 width=1.5").
float Attribute(std::u32string_view tag, const std::u32string& key, float fallback) {
    auto at = tag.find(key + U"=");
    if (at == std::u32string::npos)
        return fallback;
    std::string number;
    for (std::size_t i = at + key.size() + 1;
         i < tag.size() && tag[i] != U' ' && tag[i] != U'/' && tag[i] != U'>'; ++i) {
        number += static_cast<char>(tag[i]);
    }
    char* end = nullptr;
    float value = std::strtof(number.c_str(), &end);
    // The whole value must parse, so 20px gives the fallback. An empty value leaves end at the
    // terminator as a full parse would, hence the extra check.
    return end && *end == '\0' && !number.empty() ? value : fallback;
}

std::string Narrow(std::u32string_view text) {
    return Vorn::Utf8::Encode(text);
}

// Turns the text into items, one per code point, interpreting rich-text tags.
std::vector<Item> Itemize(const std::u32string& text, const TextGenerationSettings& settings) {
    std::vector<Item> items;
    items.reserve(text.size());
    // Stacks of open tags. The bottom entry is the setting itself and is never popped, so back()
    // stays valid and a stray closing tag changes nothing.
    std::vector<Color> colors{settings.color};
    std::vector<float> sizes{settings.fontSize};
    // The next '>' at or after the pen, found again only once passed: a text
    // of many '<' and no '>' is scanned once, not once per '<'.
    std::size_t nextClose = 0;
    bool closeKnown = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (settings.richText && c == U'<') {
            if (!closeKnown || (nextClose != std::u32string::npos && nextClose < i)) {
                nextClose = text.find(U'>', i);
                closeKnown = true;
            }
            auto close = nextClose;
            if (close != std::u32string::npos) {
                // A view, not a copy: an unknown tag may run to a '>' far away.
                std::u32string_view tag = std::u32string_view(text).substr(i + 1, close - i - 1);
                bool known = true;
                Item first{ItemKind::Empty, c, sizes.back(), 0, colors.back()};
                // Colour and size values are short; longer ones are text, read no further.
                if (tag.rfind(U"color=", 0) == 0) {
                    Color color;
                    known = tag.size() <= 32 && ParseColor(Narrow(tag.substr(6)), color);
                    if (known)
                        colors.push_back(color);
                } else if (tag == U"/color") {
                    if (colors.size() > 1)
                        colors.pop_back();
                } else if (tag.rfind(U"size=", 0) == 0) {
                    float size =
                        tag.size() <= 32 ? Attribute(U" " + std::u32string(tag), U"size", -1) : -1;
                    // Zero, negative or unreadable sizes make the tag unknown, so it is shown as
                    // text.
                    known = size > 0;
                    if (known)
                        sizes.push_back(size);
                } else if (tag == U"/size") {
                    if (sizes.size() > 1)
                        sizes.pop_back();
                } else if (tag == U"b" || tag == U"/b" || tag == U"i" || tag == U"/i") {
                } else if (tag.rfind(U"quad", 0) == 0) {
                    // Without a size attribute the square takes the current font size; size=20
                    // width=1.5 gives an advance of 30.
                    float side = Attribute(tag, U"size", sizes.back());
                    float width = Attribute(tag, U"width", 1);
                    first = {ItemKind::Quad, c, side, side * width, colors.back(), width};
                } else {
                    known = false;
                }
                if (known) {
                    // One item per character of the tag, '<' to '>' inclusive, keeps items aligned
                    // with code points.
                    items.push_back(first);
                    for (std::size_t j = i + 1; j <= close; ++j)
                        items.push_back({ItemKind::Empty, text[j], 0, 0, colors.back()});
                    i = close;
                    continue;
                }
            }
        }
        if (c == U'\n') {
            items.push_back({ItemKind::LineBreak, c, sizes.back(), 0, colors.back()});
        } else {
            // The '<' of an unknown tag also arrives here and becomes an ordinary glyph.
            GlyphMetrics glyph = settings.font->Glyph(c, sizes.back());
            items.push_back({c == U' ' || c == U'\t' ? ItemKind::Space : ItemKind::Glyph, c,
                             sizes.back(), glyph.advance, colors.back()});
        }
    }
    return items;
}

// Half-open range of item indices. Each line begins where the one before it ended, so every item
// belongs to exactly one line.
struct Line {
    std::size_t begin = 0, end = 0;  // items
    float width = 0;
};

// Breaks items into lines at hard breaks and, when wrapping, before the word
// that would cross the width.
std::vector<Line> BreakLines(const std::vector<Item>& items,
                             const TextGenerationSettings& settings) {
    std::vector<Line> lines;
    bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    float maxWidth = settings.generationExtents.x;
    Line line;
    std::size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.kind == ItemKind::LineBreak) {
            // The break item stays on the line it ends, so its index still gets a quad.
            line.end = i + 1;
            lines.push_back(line);
            line = {i + 1, i + 1, 0};
            lastSpace = SIZE_MAX;
            continue;
        }
        // Spaces do not trigger a break, so they may hang over the edge. The first item of a line
        // is always accepted, so a glyph wider than the rect does not leave an empty line before
        // it.
        if (wrap && item.kind != ItemKind::Space && line.width + item.advance > maxWidth &&
            i > line.begin) {
            if (lastSpace != SIZE_MAX) {
                Line broken{line.begin, lastSpace + 1, widthAtSpace};
                lines.push_back(broken);
                float rest = 0;
                for (std::size_t j = lastSpace + 1; j < i; ++j)
                    rest += items[j].advance;
                line = {lastSpace + 1, i, rest};
            } else {
                // A word with no space before it on the line is split at the item that crosses the
                // width.
                line.end = i;
                lines.push_back(line);
                line = {i, i, 0};
            }
            lastSpace = SIZE_MAX;
        }
        if (item.kind == ItemKind::Space) {
            lastSpace = i;
            widthAtSpace = line.width;
        }
        line.width += item.advance;
        line.end = i + 1;
    }
    // Pushed even when empty: empty text gives one line, and text ending in a line break gives a
    // last empty one.
    lines.push_back(line);
    return lines;
}

}  // namespace

void TextGenerator::Populate(const std::string& text, const TextGenerationSettings& settings) {
    _verts.clear();
    _lines.clear();
    if (!settings.font)
        return;
    std::u32string codePoints = Vorn::Utf8::Decode(text);
    std::vector<Item> items = Itemize(codePoints, settings);
    std::vector<Line> lines = BreakLines(items, settings);

    auto lineHeightOf = [&](const Line& line) {
        // Starting from the base size means a smaller size tag never shrinks a line, while a
        // larger one makes it taller. Quad tags do not count.
        float size = settings.fontSize;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (items[i].kind == ItemKind::Glyph || items[i].kind == ItemKind::Space)
                size = std::max(size, items[i].size);
        }
        return settings.font->LineHeight(size) * settings.lineSpacing;
    };
    float totalHeight = 0;
    float widest = 0;
    for (const Line& line : lines) {
        totalHeight += lineHeightOf(line);
        widest = std::max(widest, line.width);
    }
    _preferred = {widest, totalHeight};

    // Relies on TextAnchor counting row by row from the upper left: value 5 gives 5 % 3 = 2,
    // right, and 5 / 3 = 1, middle.
    int anchor = static_cast<int>(settings.textAnchor);
    float horizontal = (anchor % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
    float vertical = (anchor / 3) * 0.5f;    // 0 top, 0.5 middle, 1 bottom
    Vector2 extents = settings.generationExtents;
    // With pivot 0.5, 0.5 and extents 100 by 40, left is -50 and top is 20; y points up. A 20 high
    // text in the middle starts at y 10.
    float left = -settings.pivot.x * extents.x;
    float top = (1 - settings.pivot.y) * extents.y;
    float y = top - (extents.y - totalHeight) * vertical;

    _verts.resize(items.size() * 4);
    auto emptyQuad = [&](std::size_t index, Vector2 at, Color color) {
        for (int v = 0; v < 4; ++v)
            _verts[index * 4 + v] = {{at.x, at.y, 0}, color, {}, {}};
    };
    for (const Line& line : lines) {
        float height = lineHeightOf(line);
        float lineSize = height / settings.lineSpacing;
        // Scales the base ascent by the line's own height, so a line doubled in height by a size
        // tag has its baseline twice as far below its top.
        float ascent = settings.font->Ascent(settings.fontSize) * lineSize /
                       settings.font->LineHeight(settings.fontSize);
        float baseline = y - ascent;
        // A line ends in the space it broke at; that space takes no room.
        float width = line.width;
        if (line.end > line.begin && items[line.end - 1].kind == ItemKind::Space)
            width -= items[line.end - 1].advance;
        float pen = left + (extents.x - width) * horizontal;
        _lines.push_back({static_cast<int>(line.begin), height, y});
        char32_t previous = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items[i];
            if (item.kind == ItemKind::Glyph) {
                // Kerning needs a left neighbour on the same line, so previous restarts at 0 on
                // each line and after a quad. Tag characters leave it as it is, so a pair split by
                // a tag is still kerned.
                if (previous)
                    pen += settings.font->Kerning(previous, item.codePoint, item.size);
                GlyphMetrics glyph = settings.font->Glyph(item.codePoint, item.size);
                float x0 = pen + glyph.minX, x1 = pen + glyph.maxX;
                float y0 = baseline + glyph.maxY, y1 = baseline + glyph.minY;
                // Corners go top left, top right, bottom right, bottom left, the order that
                // AlignLineByGeometry and Text's placement rely on.
                _verts[i * 4 + 0] = {{x0, y0, 0}, item.color, {0, 1}, {}};
                _verts[i * 4 + 1] = {{x1, y0, 0}, item.color, {1, 1}, {}};
                _verts[i * 4 + 2] = {{x1, y1, 0}, item.color, {1, 0}, {}};
                _verts[i * 4 + 3] = {{x0, y1, 0}, item.color, {0, 0}, {}};
                previous = item.codePoint;
            } else if (item.kind == ItemKind::Quad) {
                float side = item.size;
                float x1 = pen + side * item.quadWidth;
                _verts[i * 4 + 0] = {{pen, baseline + side, 0}, item.color, {0, 1}, {}};
                _verts[i * 4 + 1] = {{x1, baseline + side, 0}, item.color, {1, 1}, {}};
                _verts[i * 4 + 2] = {{x1, baseline, 0}, item.color, {1, 0}, {}};
                _verts[i * 4 + 3] = {{pen, baseline, 0}, item.color, {0, 0}, {}};
                previous = 0;
            } else {
                emptyQuad(i, {pen, baseline}, item.color);
                if (item.kind != ItemKind::Empty)
                    previous = item.codePoint;
            }
            pen += item.advance;
        }
        if (settings.alignByGeometry)
            AlignLineByGeometry(line.begin, line.end, left, extents.x, horizontal);
        y -= height;
    }
}

void TextGenerator::AlignLineByGeometry(std::size_t begin, std::size_t end, float left, float width,
                                        float horizontal) {
    // The range starts inverted, so a line with no ink leaves inkMin above inkMax and is not
    // moved.
    float inkMin = std::numeric_limits<float>::max(), inkMax = -inkMin;
    for (std::size_t i = begin * 4; i < end * 4; i += 4) {
        if (_verts[i].position.x == _verts[i + 1].position.x)
            continue;  // no ink
        inkMin = std::min(inkMin, _verts[i].position.x);
        inkMax = std::max(inkMax, _verts[i + 1].position.x);
    }
    if (inkMin > inkMax)
        return;
    // With left -50, width 100, horizontal 0.5 and ink from 2 to 12, the shift is -50 + 45 - 2 =
    // -7, which puts the ink at -5 to 5.
    float shift = left + (width - (inkMax - inkMin)) * horizontal - inkMin;
    for (std::size_t i = begin * 4; i < end * 4; ++i)
        _verts[i].position.x += shift;
}

Vector2 TextGenerator::PreferredSize(const std::string& text,
                                     const TextGenerationSettings& settings) {
    TextGenerationSettings unbounded = settings;
    // With wrapping off only hard breaks split lines, so x is the width of the widest of them.
    unbounded.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator generator;
    generator.Populate(text, unbounded);
    return generator.preferredSize();
}

}  // namespace Engine::UI
