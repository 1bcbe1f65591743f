#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Rect.h"
#include "engine/TextAnchor.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/TextGenerator.h"

namespace Engine::UI {

class Font;

// A quad of a text's mesh as the renderers place it: a glyph of the font, at
// a size, from a pen position on a baseline (local units); or a cell of the
// text's second texture (an emoji) over a box.
struct PlacedGlyph {
    bool cell = false;
    char32_t codePoint = 0;
    float localHeight = 0, size = 0, penX = 0, baseline = 0;
    Color color;  // the quad's
    Rect box;     // a cell's
    // A glyph's foot and top (local): their distance on screen is the scale it is drawn at.
    Vector3 foot, top;
    Vector2 from, to;  // a cell's second coordinates, bottom left and top right
};

// A text label: lays its text out in its rect with the text generator and
// keeps the resulting quads (four vertices per character) as its mesh.
// Derived texts rewrite the mesh in OnPopulateMesh. Main thread only.
class Text : public Graphic, public ILayoutElement {
public:
    const std::string& text() const { return _text; }
    virtual void SetText(const std::string& text);
    std::shared_ptr<Font> font() const;
    void SetFont(std::shared_ptr<Font> font);
    // The texture that quads drawn from another texture (meshCharacters -1,
    // an emoji's atlas cell) are drawn from, at their second coordinate.
    const std::shared_ptr<Object>& secondTexture() const { return _secondTexture; }
    void SetSecondTexture(std::shared_ptr<Object> texture) { _secondTexture = std::move(texture); }
    int fontSize() const { return _fontSize; }
    void SetFontSize(int size);
    float lineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);
    bool supportRichText() const { return _richText; }
    void SetSupportRichText(bool rich);
    TextAnchor alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment);
    HorizontalWrapMode horizontalOverflow() const { return _horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return _verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    // Aligns lines by their glyphs' ink rather than by their advances.
    bool alignByGeometry() const { return _alignByGeometry; }
    void SetAlignByGeometry(bool value);

    // The layout of the current text in the current rect.
    const TextGenerator& cachedTextGenerator();
    // The mesh as drawn: the layout's quads, after OnPopulateMesh.
    const std::vector<UIVertex>& mesh();
    // For a mesh that no longer has one quad per character: the character of
    // the layout text each quad draws, -1 for a quad drawn from another texture.
    // Empty when quad i draws character i.
    const std::vector<int>& meshCharacters() {
        Rebuild();
        return _meshCharacters;
    }
    // The mesh's quads that draw something, placed; kept until the mesh or
    // the font changes.
    const std::vector<PlacedGlyph>& placedGlyphs();
    // Layout sizes: the width of the text on one line per hard break, and the
    // height it takes wrapped at the rect's width.
    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // Marks the layout stale (the rect or a setting changed). Every setter of
    // the text goes through here, so derived texts see each change.
    void SetVerticesDirty() override { _dirty = true; }
    // The text the layout lays out (for a derived text, the processed one).
    const std::string& layoutText() const { return TextForLayout(); }

    std::string TypeName() const override { return "Text"; }

protected:
    void OnRectChanged() override { _dirty = true; }
    // The text handed to the layout (derived texts hand a processed one).
    virtual const std::string& TextForLayout() const { return _text; }
    virtual void OnPopulateMesh(std::vector<UIVertex>& verts) { (void)verts; }
    // Called from OnPopulateMesh by texts that drop or merge quads.
    void SetMeshCharacters(std::vector<int> characters) { _meshCharacters = std::move(characters); }

private:
    void Rebuild();
    void PlaceGlyphs(const Font& font);

    std::string _text;
    std::shared_ptr<Font> _font;
    std::shared_ptr<Object> _secondTexture;
    int _fontSize = 14;
    float _lineSpacing = 1;
    bool _richText = true;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode _horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode _verticalOverflow = VerticalWrapMode::Truncate;
    bool _alignByGeometry = false;
    TextGenerator _generator;
    std::vector<UIVertex> _mesh;
    std::vector<int> _meshCharacters;
    std::vector<PlacedGlyph> _placed;
    // The font the glyphs were placed with (not kept alive by them); empty when stale.
    std::weak_ptr<const Font> _placedFor;
    Vector2 _builtFor{-1, -1};
    bool _dirty = true;
};

}  // namespace Engine::UI
