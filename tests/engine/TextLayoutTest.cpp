/*
 * Checks the text generator's vertices against the font's own metrics and hand-counted character
 * indexes. Each test populates a generator from a string and settings, then reads four vertices
 * per character, where character c starts at vertex c * 4. Tag characters keep their place in that
 * numbering, so indexes into the source text and into the vertices agree.
 */
#include <gtest/gtest.h>

#include "engine/ui/Font.h"
#include "engine/ui/TextGenerator.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

TextGenerationSettings Settings(Vector2 extents = {1000, 100}) {
    TextGenerationSettings settings;
    settings.font = Font::Default();
    settings.fontSize = 20;
    settings.generationExtents = extents;
    settings.pivot = {0, 1};  // vertices relative to the top-left corner
    return settings;
}

// Corners run from top left to top right, bottom right and bottom left, so the first vertex has
// the left edge and the second the right.
float Left(const TextGenerator& g, int c) {
    return g.verts()[c * 4].position.x;
}
float Right(const TextGenerator& g, int c) {
    return g.verts()[c * 4 + 1].position.x;
}
// Equal opposite corners mean a quad without area, which draws nothing.
bool Empty(const TextGenerator& g, int c) {
    const auto& v = g.verts();
    return v[c * 4].position == v[c * 4 + 2].position;
}

}  // namespace

// The colour case counts a, 15 characters of opening tag, b, 8 of closing tag and c, which makes
// 26. A line break counts as well, and UTF-8 text counts by code point, not by byte.
TEST(TextLayout, FourVerticesPerCharacterTagsIncluded) {
    struct Case {
        const char* text;
        int characters;
    } cases[] = {
        {"abc", 3},
        {"a<color=#ff0000>b</color>c", 26},
        {"x<quad size=20 width=1 />y", 26},
        {"\xE4\xB8\xAD\xE6\x96\x87", 2},  // two code points
        {"a\nb", 3},
    };
    for (const auto& c : cases) {
        TextGenerator generator;
        generator.Populate(c.text, Settings());
        EXPECT_EQ(generator.characterCount(), c.characters) << c.text;
        EXPECT_EQ(generator.verts().size(), static_cast<std::size_t>(c.characters) * 4) << c.text;
    }
}

TEST(TextLayout, GlyphsFollowTheRealFontsAdvances) {
    auto font = Font::Default();
    TextGenerator generator;
    generator.Populate("AV b", Settings());
    float advanceA = font->Glyph(U'A', 20).advance;
    float kern = font->Kerning(U'A', U'V', 20);
    EXPECT_NEAR(Left(generator, 0), font->Glyph(U'A', 20).minX, 1e-3);
    // The pen moves by the advance of A plus the kerning of the pair, and the glyph's own minX is
    // added to that.
    EXPECT_NEAR(Left(generator, 1), advanceA + kern + font->Glyph(U'V', 20).minX, 1e-3);
    EXPECT_LT(kern, 0);                // DejaVu kerns "AV"
    EXPECT_TRUE(Empty(generator, 2));  // the space
    EXPECT_GT(Left(generator, 3), Right(generator, 1));
}

TEST(TextLayout, TagsAreEmptyAndQuadReservesItsSquare) {
    TextGenerator generator;
    generator.Populate("a<color=#00ff00>b</color><quad size=30 width=2 />c", Settings());
    // Index 0 is a, 1 to 15 are the opening tag, 16 is b, 17 to 24 the closing tag, and the quad
    // tag starts at 25.
    for (int i = 1; i <= 15; ++i)
        EXPECT_TRUE(Empty(generator, i)) << i;
    EXPECT_EQ(generator.verts()[16 * 4].color, (Color{0, 1, 0, 1}));  // b is green
    int quad = 25;
    const auto& v = generator.verts();
    EXPECT_NEAR(v[quad * 4 + 1].position.x - v[quad * 4].position.x, 60,
                1e-3);  // width 2 x size 30
    EXPECT_NEAR(v[quad * 4].position.y - v[quad * 4 + 3].position.y, 30, 1e-3);
    // The first character of the quad tag carries the square; the other 23 are empty, which puts c
    // at 49.
    for (int i = quad + 1; i < quad + 24; ++i)
        EXPECT_TRUE(Empty(generator, i)) << i;
    EXPECT_NEAR(Left(generator, 49),
                v[quad * 4 + 1].position.x + Font::Default()->Glyph(U'c', 20).minX, 1e-3);
}

TEST(TextLayout, WrapsAtWordsAndAligns) {
    TextGenerator generator;
    auto settings = Settings({100, 200});
    generator.Populate("hello hello hello", settings);
    ASSERT_EQ(generator.lines().size(), 3u);
    // The space at index 5 stays with the first line, so the second starts at 6.
    EXPECT_EQ(generator.lines()[1].startCharIdx, 6);
    EXPECT_NEAR(Left(generator, 6), Left(generator, 0),
                1e-3);  // second line starts at the left edge
    settings.textAnchor = TextAnchor::UpperRight;
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    generator.Populate("hi", settings);
    // Right alignment puts the end of the last advance at 100, not the ink, so the gap after the i
    // remains.
    EXPECT_NEAR(
        generator.verts()[1 * 4 + 1].position.x,
        100 - (Font::Default()->Glyph(U'i', 20).advance - Font::Default()->Glyph(U'i', 20).maxX),
        1e-3);
}
