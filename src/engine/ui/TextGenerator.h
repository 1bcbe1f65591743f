#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/TextAnchor.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace Engine::UI {

class Font;

struct UIVertex {
    Vector3 position;
    Color color;
    Vector2 uv0;
    Vector2 uv1;  // a second coordinate for materials that draw from another texture
};

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    std::shared_ptr<Font> font;
    float fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool alignByGeometry = false;         // align by the ink of the glyphs, not their advances
    Vector2 generationExtents{100, 100};  // the rect's size
    Vector2 pivot{0.5f, 0.5f};            // the rect's pivot: vertices are relative to it
    Color color = Color::white();
};

struct UILineInfo {
    int startCharIdx = 0;  // code point index of the line's first character
    float height = 0;
    float topY = 0;
};

// Lays a text out into quads: one quad (four vertices: top left, top right,
// bottom right, bottom left) per code point in text order, so the quad of
// character i starts at vertex 4 * i. Rich-text tags (<color=...>, <b>, <i>,
// <size=...>, <quad .../>) yield empty quads at the pen; a quad tag reserves a
// square of its size attribute on the baseline and yields it at its first
// character. Line breaks and spaces yield empty quads too. Main thread only.
class TextGenerator {
public:
    void Populate(const std::string& text, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return _verts; }
    const std::vector<UILineInfo>& lines() const { return _lines; }
    int characterCount() const { return static_cast<int>(_verts.size() / 4); }
    // Width and height of the laid out text.
    Vector2 preferredSize() const { return _preferred; }

    // The width and height `text` needs on one line per hard break.
    static Vector2 PreferredSize(const std::string& text, const TextGenerationSettings& settings);

private:
    // Moves the quads of characters begin..end so their ink, not their
    // advances, sits where the alignment puts the line.
    void AlignLineByGeometry(std::size_t begin, std::size_t end, float left, float width,
                             float horizontal);

    std::vector<UIVertex> _verts;
    std::vector<UILineInfo> _lines;
    Vector2 _preferred;
};

}  // namespace Engine::UI
