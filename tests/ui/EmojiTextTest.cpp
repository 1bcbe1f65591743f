/*
 * Checks how emoji tokens such as [smile] become single quads in a text's mesh, and how links in
 * the markup become clickable boxes. Several tests set a text, ask for its mesh and compare that
 * with PlainLayout, the toolkit's own layout of the same shown text, so no glyph size is written
 * into them. Meshes hold four vertices per quad, hence the index arithmetic by 4. The parsed emoji
 * table is shared between texts, so the test of its reference count depends on the order in which
 * texts are built and destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RichTextFixture.h"
#include "asset/IAssetRef.h"
#include "base/Utf8.h"
#include "engine/ui/TextGenerator.h"
#include "ui/EmojiText.h"

using namespace Engine;
using namespace Engine::UI;
using VornTest::RichTextTest;

namespace {

// Counts its mesh builds.
class CountingEmojiText : public EmojiText {
public:
    int builds = 0;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& verts) override {
        // Counts first and then hands over to the real build, so the mesh is the one EmojiText
        // itself would make.
        ++builds;
        EmojiText::OnPopulateMesh(verts);
    }
};

// The toolkit's layout of the text's shown text in its rect, before the emoji pass.
std::vector<UIVertex> PlainLayout(EmojiText& text) {
    TextGenerator generator;
    // The settings come from the text and its current rect, so content, size and rich text flag
    // must be final before this runs, or the two layouts cannot be compared.
    generator.Populate(text.text(),
                       text.GetGenerationSettings(text.rectTransform()->rect().size()));
    return generator.verts();
}

// A quad's vertices run top left, top right, bottom right, bottom left. Vertex 0 minus vertex 3 is
// therefore the length of the left edge, positive because y grows upwards.
float QuadHeight(const std::vector<UIVertex>& v, std::size_t quad) {
    return v[quad * 4].position.y - v[quad * 4 + 3].position.y;
}

}  // namespace

TEST_F(RichTextTest, EmojiTableSkipsItsHeaderAndLeavesOutBadLines) {
    // Six lines follow the header. The blank one is passed over without a warning, three are
    // refused with one warning each, and [heart] is kept although it has a column too many.
    auto table = EmojiText::ParseEmojiTable(
        "key\tname\tx\ty\tsize\tnote\n"
        "[smile]\ts\t0\t0.75\t0.25\tx\n"
        "\n"
        "[short]\ts\t1\t2\n"
        "[smile]\tagain\t0.5\t0.5\t0.25\tx\n"
        "[odd]\to\tleft\t0.5\t0.25\tx\n"
        "[heart]\th\t0.5\t0.75\t0.25\tx\textra\n");
    ASSERT_EQ(table.size(), 2u);
    const auto& smile = table.at("[smile]");
    EXPECT_FLOAT_EQ(smile.x, 0);
    // 0.75 is from the first [smile] line. The repeated one has 0.5 here, so a duplicate key must
    // not overwrite the earlier entry.
    EXPECT_FLOAT_EQ(smile.y, 0.75f);
    EXPECT_FLOAT_EQ(smile.size, 0.25f);
    EXPECT_EQ(smile.len, 0);
    EXPECT_EQ(table.count("[heart]"), 1u);
    EXPECT_EQ(log->Lines(LogType::Warning).size(), 3u);  // short, repeated, not a number
}

// The hold on the asset belongs to the text whose build loaded the table, not to each text that
// uses it. Counts are compared with a measured baseline, because the number of other holders is
// not what matters here.
TEST_F(RichTextTest, TheFirstMeshBuildLoadsTheSharedTableAndDestructionReleasesItsHold) {
    EXPECT_EQ(EmojiText::EmojiIndex(), nullptr);
    auto first = MakeText<EmojiText>({600, 200});
    first->SetText("[smile]");
    first->mesh();
    ASSERT_NE(EmojiText::EmojiIndex(), nullptr);
    EXPECT_EQ(EmojiText::EmojiIndex()->size(), 3u);  // smile, cry, heart
    auto handle = Vorn::Framework::Asset::AssetManager::LoadAsset(EmojiText::EMOJI_TEXT_PATH);
    ASSERT_NE(handle, nullptr);
    int held = handle->RefCount();
    EXPECT_GE(held, 1);
    auto second = MakeText<EmojiText>({600, 200});
    second->SetText("[cry]");
    second->mesh();
    EXPECT_EQ(handle->RefCount(), held);  // parsed once, held once
    Object::DestroyImmediate(second->sceneObject());
    EXPECT_EQ(handle->RefCount(), held);
    Object::DestroyImmediate(first->sceneObject());
    // Only the loading text's end gives a reference back. The second text took none, so its
    // destruction above left the count alone.
    EXPECT_EQ(handle->RefCount(), held - 1);
    EXPECT_NE(EmojiText::EmojiIndex(), nullptr);  // stays for the other texts
}

TEST_F(RichTextTest, AnEmojiTokenIsOneSquareQuadAndTheTextClosesUp) {
    auto text = MakeText<EmojiText>({600, 200});
    text->SetText("a[smile]b");
    const auto& mesh = text->mesh();
    auto plain = PlainLayout(*text);
    // Nine shown characters: 'a' is quad 0, '[' is quad 1, ']' is quad 7 and 'b' is quad 8.
    ASSERT_EQ(plain.size(), 9u * 4);
    ASSERT_EQ(mesh.size(), 3u * 4);  // a, the emoji, b
    // The emoji quad starts where '[' did and is as wide as it is high.
    float height = QuadHeight(plain, 1);
    EXPECT_NEAR(mesh[4].position.x, plain[4].position.x, 1e-3);
    EXPECT_NEAR(mesh[4].position.y, plain[4].position.y, 1e-3);
    EXPECT_NEAR(mesh[5].position.x - mesh[4].position.x, height, 1e-3);
    EXPECT_NEAR(QuadHeight(mesh, 1), height, 1e-3);
    // Its atlas cell, inset by a 64th of its side.
    float p = 0.25f / 64;
    EXPECT_EQ(mesh[4].uv1, (Vector2{0 + p, 1 - p}));
    EXPECT_EQ(mesh[5].uv1, (Vector2{0.25f - p, 1 - p}));
    EXPECT_EQ(mesh[6].uv1, (Vector2{0.25f - p, 0.75f + p}));
    EXPECT_EQ(mesh[7].uv1, (Vector2{0 + p, 0.75f + p}));
    EXPECT_EQ(mesh[4].color, plain[4].color);
    // 'b' moves left by what the token's characters took beyond the square.
    float shift = plain[7 * 4 + 1].position.x - (plain[4].position.x + height);
    EXPECT_NEAR(mesh[8].position.x, plain[8 * 4].position.x - shift, 1e-3);
    EXPECT_NEAR(mesh[0].position.x, plain[0].position.x, 1e-3);
    // Pictures draw 'a', the emoji from its atlas, then 'b'.
    EXPECT_EQ(text->meshCharacters(), (std::vector<int>{0, -1, 8}));
}

TEST_F(RichTextTest, TokensThatAreNotEmojiStayCharacters) {
    struct Case {
        const char* name;
        const char* text;
        bool richText;
    } cases[] = {
        {"unknown key", "a[nope]b", true},
        {"not a token", "a[smi le]b", true},
        {"unclosed", "a[smile", true},
        {"rich text off", "a[smile]b", false},
    };
    for (const auto& c : cases) {
        auto text = MakeText<EmojiText>({600, 200});
        text->SetSupportRichText(c.richText);
        text->SetText(c.text);
        const auto& mesh = text->mesh();
        auto plain = PlainLayout(*text);
        ASSERT_EQ(mesh.size(), plain.size()) << c.name;
        for (std::size_t v = 0; v < mesh.size(); ++v)
            EXPECT_EQ(mesh[v].position, plain[v].position) << c.name << v;
    }
}

TEST_F(RichTextTest, AWrappedTokensShiftCarriesToTheNextLine) {
    // The narrowest rect that breaks the token once and keeps 'x' with its tail.
    auto text = MakeText<EmojiText>({40, 200});
    text->SetText("[smile]xyz");
    TextGenerator layout;
    // Counts the lines that start at or before character c, less one, so the first line is 0. It
    // reads the generator by reference and so sees its latest layout.
    auto lineOf = [&](int c) {
        int line = -1;
        for (const auto& info : layout.lines())
            line += info.startCharIdx <= c ? 1 : 0;
        return line;
    };
    int wrap = 0;
    for (float width = 30; width < 120 && wrap == 0; width += 1) {
        std::static_pointer_cast<RectTransform>(text->transform())->SetSizeDelta({width, 200});
        layout.Populate(text->text(), text->GetGenerationSettings({width, 200}));
        // Ends at the first token character on the second line. If the break falls before 'l',
        // this is 4, and 'x' must later stand where 'l' stood.
        int at = 1;
        while (at < 7 && lineOf(at) == 0)
            ++at;
        if (at < 7 && lineOf(6) == 1 && lineOf(7) == 1)
            wrap = at;
    }
    ASSERT_NE(wrap, 0);
    const auto& plain = layout.verts();
    const auto& mesh = text->mesh();
    ASSERT_EQ(mesh.size(), 4u * 4);  // the emoji, x, y, z
    // 'x' takes the place where the wrapped part of the token began.
    EXPECT_NEAR(mesh[4].position.x, plain[wrap * 4].position.x, 1e-3);
    EXPECT_NEAR(mesh[4].position.y, plain[7 * 4].position.y, 1e-3);
}

TEST_F(RichTextTest, OffThePixelGridTokensAreDrawnAsCharacters) {
    canvas->SetPixelPerfect(true);
    for (float x : {0.0f, 0.3f}) {
        auto text = MakeText<EmojiText>({600, 200});
        std::static_pointer_cast<RectTransform>(text->transform())->SetAnchoredPosition({x, 0});
        text->SetText("a[smile]b");
        const auto& mesh = text->mesh();
        auto plain = PlainLayout(*text);
        if (x == 0) {
            EXPECT_EQ(mesh.size(), 3u * 4);
        } else {
            ASSERT_EQ(mesh.size(), plain.size());
            for (std::size_t v = 0; v < mesh.size(); ++v) {
                // The vertices move back by the 0.3 of the anchored position, which cancels the
                // fraction.
                EXPECT_NEAR(mesh[v].position.x, plain[v].position.x - 0.3f, 1e-3) << v;
                EXPECT_NEAR(mesh[v].position.y, plain[v].position.y, 1e-3) << v;
            }
        }
        Object::DestroyImmediate(text->sceneObject());
    }
}

TEST_F(RichTextTest, SettingTheSameEmojiTextTwiceRebuildsNothing) {
    auto text = MakeText<CountingEmojiText>({600, 200});
    text->SetText("hi [smile]");
    text->mesh();
    EXPECT_EQ(text->builds, 1);
    text->SetText("hi [smile]");
    text->mesh();
    EXPECT_EQ(text->builds, 1);
    EXPECT_EQ(text->text(), "hi [smile]");
    text->SetText("");
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(text->richText(), "");
    // Empty text still costs one build, which yields no vertices and brings the count to 2.
    // Setting it again adds none.
    EXPECT_TRUE(text->mesh().empty());
    EXPECT_EQ(text->builds, 2);
    text->SetText("");
    text->mesh();
    EXPECT_EQ(text->builds, 2);
}

TEST_F(RichTextTest, HrefLinksFireTheirHrefWhereTheyAreDrawn) {
    auto text = MakeText<EmojiText>({600, 100});
    std::vector<std::string> fired;
    text->onHrefClick()->Add(HrefClickEvent::Handler::FromCallable(
        [&](std::string href) { fired.push_back(std::move(href)); }));
    struct Case {
        const char* name;
        const char* markup;
        const char* shown;
        // Quads are counted after tokens collapse: in "[smile] Go" the emoji is 0, the space 1,
        // 'G' 2 and 'o' 3.
        std::size_t firstQuad;  // the link's first quad in the drawn mesh
        std::size_t lastQuad;
        const char* href;
    } cases[] = {
        {"plain link", "<a href=shop>Go</a> there", "Go there", 0, 1, "shop"},
        {"after an emoji", "[smile] <a href=x>Go</a>", "[smile] Go", 2, 3, "x"},
        {"holding an emoji", "<a href=y>[smile]ok</a>!", "[smile]ok!", 0, 2, "y"},
        {"a quoted href keeps its quotes", "<a href='q'>Q</a>", "Q", 0, 0, "'q'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        text->SetText(c.markup);
        EXPECT_EQ(text->text(), c.shown);
        const auto& mesh = text->mesh();
        ASSERT_EQ(text->hrefInfos().size(), 1u);
        const auto& link = text->hrefInfos()[0];
        EXPECT_EQ(link.href, c.href);
        ASSERT_EQ(link.boxes.size(), 1u);
        const Rect& box = link.boxes[0];
        EXPECT_NEAR(box.x, mesh[c.firstQuad * 4].position.x, 1e-3);
        // Vertex 2 is the bottom right corner, so this is the right edge of the link's last quad.
        EXPECT_NEAR(box.xMax(), mesh[c.lastQuad * 4 + 2].position.x, 1e-3);
        events->Click(ToScreen(*text, box.center()));
        EXPECT_EQ(fired, std::vector<std::string>{c.href});
        // Two clicks outside the box, one beside it and one past its yMax, must not add to the
        // single href fired.
        events->Click(ToScreen(*text, {box.xMax() + 40, box.center().y}));
        events->Click(ToScreen(*text, {box.center().x, box.yMax() + 30}));
        EXPECT_EQ(fired.size(), 1u);
    }
    // The stored ranges count vertices of the shown text.
    text->SetText("ab<a href=z>cd</a>");
    // 'c' is character 2, so the range starts at 2 * 4 = 8. 'd' is character 3 and its last vertex
    // is 3 * 4 + 3 = 15, so the end index is inclusive.
    EXPECT_EQ(text->hrefInfos()[0].startIndex, 8);
    EXPECT_EQ(text->hrefInfos()[0].endIndex, 15);
}
