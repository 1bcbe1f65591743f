#include "engine/ui/Text.h"

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Text::SetText(const std::string& text) {
    if (text == _text)
        return;
    _text = text;
    SetVerticesDirty();
    SetLayoutDirty();
}

std::shared_ptr<Font> Text::font() const {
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
    settings.pivot = rect ? rect->pivot() : Vector2{0.5f, 0.5f};
    settings.color = color();
    return settings;
}

void Text::Rebuild() {
    auto rect = rectTransform();
    Vector2 size = rect ? rect->rect().size() : Vector2{};
    if (!_dirty && size == _builtFor)
        return;
    _generator.Populate(TextForLayout(), GetGenerationSettings(size));
    _mesh = _generator.verts();
    _meshCharacters.clear();
    OnPopulateMesh(_mesh);
    _builtFor = size;
    _dirty = false;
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
    return TextGenerator::PreferredSize(TextForLayout(), GetGenerationSettings({0, 0})).x;
}

float Text::preferredHeight() const {
    auto rect = rectTransform();
    TextGenerator generator;
    generator.Populate(TextForLayout(), GetGenerationSettings({rect ? rect->rect().width : 0, 0}));
    return generator.preferredSize().y;
}

}  // namespace Engine::UI
