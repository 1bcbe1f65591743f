/*
 * Turns a string and its style settings into a mesh of quads, and that mesh into glyph placements.
 * Setters only mark the text stale; the work waits until an accessor such as mesh() calls Rebuild,
 * which fills the generator, copies its vertices and lets OnPopulateMesh edit them. Placements are
 * a second cache derived from the mesh, keyed by font and dropped with each rebuild. The preferred
 * sizes bypass both caches and run a layout of their own.
 */
#include "engine/ui/Text.h"

#include "base/Utf8.h"

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Text::SetText(const std::string& text) {
    // Setting the same text again keeps the built mesh.
    if (text == _text)
        return;
    _text = text;
    SetVerticesDirty();
    SetLayoutDirty();
}

std::shared_ptr<Font> Text::font() const {
    // The fallback is looked up at each call, so _font stays null while the default is in use.
    return _font ? _font : Font::Default();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    _font = std::move(font);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFontSize(int size) {
    _fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetLineSpacing(float spacing) {
    _lineSpacing = spacing;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetSupportRichText(bool rich) {
    _richText = rich;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
    _alignment = alignment;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    _horizontalOverflow = mode;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    _verticalOverflow = mode;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetAlignByGeometry(bool value) {
    _alignByGeometry = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings settings;
    settings.font = font();
    settings.fontSize = static_cast<float>(_fontSize);
    settings.lineSpacing = _lineSpacing;
    settings.richText = _richText;
    settings.textAnchor = _alignment;
    settings.horizontalOverflow = _horizontalOverflow;
    settings.verticalOverflow = _verticalOverflow;
    settings.alignByGeometry = _alignByGeometry;
    settings.generationExtents = extents;
    auto rect = rectTransform();
    // Vertices are laid out around the pivot; without a rect the centre stands in.
    settings.pivot = rect ? rect->pivot() : Vector2{0.5f, 0.5f};
    settings.color = color();
    return settings;
}

void Text::Rebuild() {
    auto rect = rectTransform();
    Vector2 size = rect ? rect->rect().size() : Vector2{};
    // The size is compared too, so a resized rect rebuilds even if nothing marked the text dirty.
    if (!_dirty && size == _builtFor)
        return;
    _generator.Populate(TextForLayout(), GetGenerationSettings(size));
    _mesh = _generator.verts();
    // Cleared before the hook, which may set a new list; a leftover one would pair the new quads
    // with old characters.
    _meshCharacters.clear();
    OnPopulateMesh(_mesh);
    _builtFor = size;
    _dirty = false;
    _placedFor.reset();
}

const std::vector<PlacedGlyph>& Text::placedGlyphs() {
    Rebuild();
    auto current = font();
    if (!current) {
        _placed.clear();
        _placedFor.reset();
    } else if (_placedFor.lock() != current) {
        PlaceGlyphs(*current);
        _placedFor = current;
    }
    return _placed;
}

void Text::PlaceGlyphs(const Font& font) {
    _placed.clear();
    std::u32string codePoints = Vorn::Utf8::Decode(TextForLayout());
    const auto& verts = _mesh;
    // Vertices run top left, top right, bottom right, bottom left; an incomplete last quad is
    // skipped.
    for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
        // With no list, the quad index is the character index; otherwise the list needs an entry
        // for every quad.
        int character = _meshCharacters.empty() ? static_cast<int>(i / 4) : _meshCharacters[i / 4];
        const UIVertex& topLeft = verts[i];
        if (character < 0) {
            const UIVertex& topRight = verts[i + 1];
            const UIVertex& bottomLeft = verts[i + 3];
            float width = topRight.position.x - topLeft.position.x;
            float height = topLeft.position.y - bottomLeft.position.y;
            if (width <= 0 || height <= 0)
                continue;
            PlacedGlyph cell;
            cell.cell = true;
            cell.box = {bottomLeft.position.x, bottomLeft.position.y, width, height};
            cell.color = topLeft.color;
            cell.from = bottomLeft.uv1, cell.to = topRight.uv1;
            _placed.push_back(cell);
            continue;
        }
        if (static_cast<std::size_t>(character) >= codePoints.size())
            continue;
        char32_t c = codePoints[static_cast<std::size_t>(character)];
        // Quads of tags and spaces are empty; a quad tag's square is left for its icon.
        const UIVertex& bottomRight = verts[i + 2];
        float localHeight = topLeft.position.y - bottomRight.position.y;
        float localWidth = bottomRight.position.x - topLeft.position.x;
        if (localHeight <= 0 || localWidth <= 0)
            continue;
        if (c == U'<' && codePoints.compare(static_cast<std::size_t>(character), 5, U"<quad") == 0)
            continue;
        // Metrics at size 1 let the size be read back from the quad, which also follows any
        // scaling done in OnPopulateMesh. With minY -0.2 and maxY 0.8, a quad 20 high gives size
        // 20 and a baseline 4 above its bottom.
        GlyphMetrics unit = font.Glyph(c, 1);
        float unitHeight = unit.maxY - unit.minY;
        if (unitHeight <= 0)
            continue;
        PlacedGlyph glyph;
        glyph.codePoint = c;
        glyph.localHeight = localHeight;
        glyph.size = localHeight / unitHeight;
        glyph.penX = topLeft.position.x - unit.minX * glyph.size;
        glyph.baseline = bottomRight.position.y - unit.minY * glyph.size;
        glyph.color = topLeft.color;
        glyph.foot = {topLeft.position.x, bottomRight.position.y, 0};
        glyph.top = {topLeft.position.x, topLeft.position.y, 0};
        _placed.push_back(glyph);
    }
}

const TextGenerator& Text::cachedTextGenerator() {
    Rebuild();
    return _generator;
}

const std::vector<UIVertex>& Text::mesh() {
    Rebuild();
    return _mesh;
}

float Text::preferredWidth() const {
    // Zero extents do not matter here: PreferredSize turns wrapping off, and the extents then only
    // move the quads.
    return TextGenerator::PreferredSize(TextForLayout(), GetGenerationSettings({0, 0})).x;
}

float Text::preferredHeight() const {
    auto rect = rectTransform();
    // A separate generator, so that measuring leaves the cached layout alone.
    TextGenerator generator;
    generator.Populate(TextForLayout(), GetGenerationSettings({rect ? rect->rect().width : 0, 0}));
    return generator.preferredSize().y;
}

}  // namespace Engine::UI
