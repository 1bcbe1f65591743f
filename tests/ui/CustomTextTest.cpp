/*
 * Tests how link and quad markup turns into processed text, clickable boxes and pooled icon
 * images, and how the sprite animations on those icons run. The text tests share one path: set the
 * markup, step frames, then read the results or send clicks through the event system. Positions
 * count code points of the processed text, tags included, and the mesh holds four vertices per
 * position, so position times four finds a character's quad.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "RichTextFixture.h"
#include "base/Utf8.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "ui/ConfigSpriteAnim.h"
#include "ui/CustomText.h"
#include "ui/IHyperLinkClickHandler.h"
#include "ui/SpriteAnim.h"
#include "ui/SpriteTable.h"

using namespace Engine;
using namespace Engine::UI;
using Vorn::Framework::ConfigSpriteAnim;
using Vorn::Framework::CustomText;
using Vorn::Framework::IHyperLinkClickHandler;
using Vorn::Framework::SpriteAnim;
using Vorn::Framework::SpriteTable;
using VornTest::RichTextTest;

namespace {

// Keeps the messages of the link clicks on its object.
class LinkRecorder : public Behaviour, public IHyperLinkClickHandler {
public:
    // Stores the message as it comes, so a link without msg leaves an empty optional, distinct
    // from an empty string.
    void OnHyperLinkClick(PointerEventData&, const std::optional<std::string>& msg) override {
        msgs.push_back(msg);
    }
    std::vector<std::optional<std::string>> msgs;
};

struct LinkRow {
    int start;
    int length;
    std::optional<std::string> msg;
    bool operator==(const LinkRow&) const = default;
};
struct IconRow {
    int index;
    float size;
    std::string name;
    int anim;
    bool operator==(const IconRow&) const = default;
};

std::vector<LinkRow> LinksOf(const CustomText& text) {
    std::vector<LinkRow> out;
    for (const auto& l : text.hyperLinkInfos())
        out.push_back({l.startIndex, l.length, l.msg});
    return out;
}
std::vector<IconRow> IconsOf(const CustomText& text) {
    std::vector<IconRow> out;
    for (const auto& i : text.imageInfos())
        out.push_back({i.index, i.size, i.imageName, i.animID});
    return out;
}

// Fills exactly `length` bytes and cuts the last copy short if need be: "abc" at 7 gives
// "abcabca". The piece must not be empty, or the loop never ends.
std::string Repeat(const std::string& piece, std::size_t length) {
    std::string out;
    while (out.size() < length)
        out += piece;
    out.resize(length);
    return out;
}

int ActiveIcons(const CustomText& text) {
    int active = 0;
    for (const auto& image : text.imagePool())
        active += image->sceneObject()->activeSelf() ? 1 : 0;
    return active;
}

}  // namespace

TEST_F(RichTextTest, MarkupBecomesTheProcessedTextWithItsLinksAndIcons) {
    // The colour a link gets when its tag names none. The tag is 17 characters long, which is
    // where the starts of 17 below come from; "Hi" ahead of it makes 19.
    const std::string green = "<color=#00ff00ff>";
    struct Case {
        const char* name;
        std::string markup;
        std::string processed;
        // With two links the second starts at 46: 17 for the colour tag, 1 for x, 8 for the end
        // tag, 3 for mid and 17 for the next colour tag.
        std::vector<LinkRow> links;
        // An icon's index is that of its tag's first character in the processed text, so after a
        // colour tag and "buy " it is 17 + 4 = 21.
        std::vector<IconRow> icons;
    } cases[] = {
        {"link with marks and a message",
         "Hi<a msg=go lb=[ rb=]>Shop</a>!",
         "Hi" + green + "[Shop]</color>!",
         {{19, 6, "go"}},
         {}},
        {"link without message or marks",
         "<a>plain</a>",
         green + "plain</color>",
         {{17, 5, std::nullopt}},
         {}},
        {"links at the start and the end",
         "<a msg=a>x</a>mid<a msg=b>y</a>",
         green + "x</color>mid" + green + "y</color>",
         {{17, 1, "a"}, {46, 1, "b"}},
         {}},
        {"colour given, the later msg wins",
         "<a color=#ff0000ff msg=m1 msg=m2>two</a>",
         "<color=#ff0000ff>two</color>",
         {{17, 3, "m2"}},
         {}},
        {"other keys are ignored",
         "<a href=x msg=k>t</a>",
         green + "t</color>",
         {{17, 1, "k"}},
         {}},
        {"nested link closes at the first end tag",
         "<a msg=out>one <a msg=in>two</a> three</a>",
         green + "one <a msg=in>two</color> three</a>",
         {{17, 17, "out"}},
         {}},
        {"unclosed link stays text", "<a msg=x>never closed", "<a msg=x>never closed", {}, {}},
        {"half a tag stays text", "text <a msg=x", "text <a msg=x", {}, {}},
        {"characters are code points",
         "\xE4\xB8\xAD<a msg=u>\xE6\x96\x87\xE5\xAD\x97</a>",
         "\xE4\xB8\xAD" + green + "\xE6\x96\x87\xE5\xAD\x97</color>",
         {{18, 2, "u"}},
         {}},
        {"icon with a size",
         "<quad name=gem size=40/>",
         "<quad name=gem size=40/>",
         {},
         {{0, 40, "gem", -1}}},
        {"animated icon",
         "a<quad name=gem size=30 anim=2/>b",
         "a<quad name=gem size=30 anim=2/>b",
         {},
         {{1, 30, "gem", 2}}},
        {"icon at the end takes the font size",
         "end<quad name=gem/>",
         "end<quad name=gem/>",
         {},
         {{3, 20, "gem", -1}}},
        {"a size that is no number keeps the font size",
         "<quad name=gem size=big/>",
         "<quad name=gem size=big/>",
         {},
         {{0, 20, "gem", -1}}},
        {"empty quad tag is no icon", "<quad />", "<quad />", {}, {}},
        {"unclosed quad tag is no icon",
         "x<quad name=gem size=20",
         "x<quad name=gem size=20",
         {},
         {}},
        {"link spanning an icon",
         "<a msg=i>buy <quad name=gem size=20/> now</a>",
         green + "buy <quad name=gem size=20/> now</color>",
         {{17, 32, "i"}},
         {{21, 20, "gem", -1}}},
        {"icon then link",
         "<quad name=gem/><a msg=m>go</a>",
         "<quad name=gem/>" + green + "go</color>",
         {{16 + 17, 2, "m"}},
         {{0, 20, "gem", -1}}},
    };
    // One text object serves the whole table, so links or icons left over from the previous case
    // would show up in the next.
    auto text = MakeText<CustomText>({600, 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text->SetText(c.markup);
        Frames();
        EXPECT_EQ(text->customText(), c.processed);
        EXPECT_EQ(LinksOf(*text), c.links);
        EXPECT_EQ(IconsOf(*text), c.icons);
        // Every link in view has its boxes; every icon an active object.
        for (const auto& link : text->hyperLinkInfos())
            EXPECT_FALSE(link.boundsList.empty());
        // Objects no longer needed stay in the pool switched off, so the pool's size would not do
        // here.
        EXPECT_EQ(ActiveIcons(*text), static_cast<int>(c.icons.size()));
        // Tags take up quads as well as visible characters. A byte count would be too high for the
        // case with multi-byte characters.
        EXPECT_EQ(text->mesh().size(), Vorn::Utf8::Length(c.processed) * 4);
    }
    // Compares the whole list of warnings: the one bad size logs one line, and the other malformed
    // cases stay silent.
    EXPECT_EQ(log->Lines(LogType::Warning),
              (std::vector<std::string>{"CustomText: quad size 'big' is not a number"}));
}

// Inputs of about 100000 characters expose a parser that rescans the rest of the text at each
// unclosed tag: 10000 unclosed links would then cost around half a billion character steps.
TEST_F(RichTextTest, LongMalformedMarkupIsShownAsTextQuickly) {
    struct Case {
        const char* name;
        std::string markup;
        // The repeated links and icons are whole multiples of their piece, 7143 x 14 = 100002 and
        // 4348 x 23 = 100004, so no tag is cut in two and the expected counts are exact.
        std::size_t links;
        std::size_t icons;
    } cases[] = {
        {"plain", Repeat("plain text ", 100000), 0, 0},
        {"many links", Repeat("<a msg=x>y</a>", 100002), 100002 / 14, 0},
        {"unclosed links", Repeat("<a msg=x>y", 100000), 0, 0},
        {"unclosed links, one end tag", Repeat("<a x", 99996) + "</a>", 0, 0},
        {"unclosed quads", Repeat("<quad name=g", 100000), 0, 0},
        {"one long attribute", "<a " + Repeat("k", 99990) + ">x</a>", 1, 0},
        {"colour tags that never close", Repeat("<color=", 99999) + ">", 0, 0},
        {"icons", Repeat("<quad name=gem size=4/>", 100004), 0, 100004 / 23},
    };
    auto text = MakeText<CustomText>({4000, 4000}, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(Vorn::Utf8::Length(c.markup), 99990u);
        auto start = std::chrono::steady_clock::now();
        text->SetText(c.markup);
        Frames();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(text->hyperLinkInfos().size(), c.links);
        EXPECT_EQ(text->imageInfos().size(), c.icons);
        // Markup that yields neither link nor icon has to come back unchanged, character for
        // character.
        if (c.links == 0 && c.icons == 0) {
            EXPECT_EQ(text->customText(), c.markup);
        }
        EXPECT_LT(seconds, 20.0);  // a hang guard, not a speed goal
    }
}

// The recorder sits on the text's own object and keeps its messages through the whole test, so
// each expected list or count includes the earlier clicks.
TEST_F(RichTextTest, ClickInsideALinkDeliversItsMessageOnce) {
    auto text = MakeText<CustomText>({600, 100});
    auto recorder = text->sceneObject()->AddComponent<LinkRecorder>();
    text->SetText("Hi<a msg=go lb=[ rb=]>Shop</a>! and <a>quiet</a>");
    Frames();
    ASSERT_EQ(text->hyperLinkInfos().size(), 2u);
    const Rect box = text->hyperLinkInfos()[0].boundsList.at(0);
    // The box covers the six characters "[Shop]".
    const auto& mesh = text->mesh();
    // With "Hi" and the 17-character colour tag ahead, start is 19. Vertex 0 of a quad lies on its
    // left edge and vertex 1 on its right, so the box runs from vertex 76 to vertex 97, the right
    // edge of the closing bracket at position 24.
    int start = text->hyperLinkInfos()[0].startIndex;
    EXPECT_NEAR(box.x, mesh[start * 4].position.x, 1e-3);
    EXPECT_NEAR(box.xMax(), mesh[(start + 5) * 4 + 1].position.x, 1e-3);

    events->Click(ToScreen(*text, box.center()));
    EXPECT_EQ(recorder->msgs, (std::vector<std::optional<std::string>>{"go"}));
    events->Click(ToScreen(*text, {box.xMax() + 3, box.center().y}));   // the "!" after it
    events->Click(ToScreen(*text, {box.center().x, box.yMax() + 20}));  // above the line
    events->Click({10, 10});                                            // off the text
    EXPECT_EQ(recorder->msgs.size(), 1u);
    events->Click(ToScreen(*text, text->hyperLinkInfos()[1].boundsList.at(0).center()));
    EXPECT_EQ(recorder->msgs, (std::vector<std::optional<std::string>>{"go", std::nullopt}));
    // A disabled handler hears nothing.
    recorder->SetEnabled(false);
    events->Click(ToScreen(*text, box.center()));
    EXPECT_EQ(recorder->msgs.size(), 2u);
}

// The narrow width forces the link onto more than one line. How many depends on how the words
// wrap, so the test asks for at least two boxes and expects one message for each box it finds.
TEST_F(RichTextTest, AWrappedLinkHasABoxPerLineAndEachFiresIt) {
    auto text = MakeText<CustomText>({130, 200});
    auto recorder = text->sceneObject()->AddComponent<LinkRecorder>();
    text->SetText("go <a msg=w>north east south</a> end");
    Frames();
    ASSERT_EQ(text->hyperLinkInfos().size(), 1u);
    const auto& boxes = text->hyperLinkInfos()[0].boundsList;
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_GT(boxes[0].yMin(), boxes[1].yMax() - 1);  // the second line is below the first
    for (const auto& box : boxes)
        events->Click(ToScreen(*text, box.center()));
    EXPECT_EQ(recorder->msgs.size(), boxes.size());
    for (const auto& msg : recorder->msgs)
        EXPECT_EQ(msg, "w");
}

TEST_F(RichTextTest, IconsShowTheirSpriteOverThePlaceholder) {
    auto text = MakeText<CustomText>({600, 100});
    text->SetText("x<quad name=gem size=40/>y<quad name=nothing size=10/>");
    Frames();
    ASSERT_EQ(text->imagePool().size(), 2u);
    auto gem = text->imageInfos()[0].image;
    EXPECT_EQ(gem->sceneObject()->name(), "__sp");
    EXPECT_EQ(gem->transform()->parent(), text->transform());
    EXPECT_EQ(gem->sprite(), Icon("gem"));
    // Without this the comparison above would also hold if both sides were null.
    ASSERT_NE(gem->sprite(), nullptr);
    EXPECT_EQ(gem->color(), Color::white());
    auto rect = std::static_pointer_cast<RectTransform>(gem->transform());
    EXPECT_EQ(rect->rect().size(), (Vector2{40, 40}));
    const auto& mesh = text->mesh();
    // The icon is the character at position 1, after x, so its quad is vertices 4 to 7, the last
    // of them at the bottom left. Half of the 40 leads from there to the icon's centre.
    Vector3 bottomLeft = mesh[1 * 4 + 3].position;
    EXPECT_EQ(rect->anchoredPosition(), (Vector2{bottomLeft.x + 20, bottomLeft.y + 20}));
    // The placeholder's quad is drawn from the texture's corner: nothing shows under the icon.
    for (int v = 4; v < 8; ++v)
        EXPECT_EQ(mesh[v].uv0, (Vector2{0, 0}));
    // A sprite the source cannot find leaves the icon transparent.
    auto missing = text->imageInfos()[1].image;
    EXPECT_EQ(missing->sprite(), nullptr);
    EXPECT_EQ(missing->color(), Color::clear());

    // A source of one's own.
    int asked = 0;
    // Maps the name that found no sprite above to one that exists, so the sprite seen below can
    // come only from this callable.
    text->SetLoadSprite(CustomText::SpriteLoader::FromCallable([&](const std::string& name) {
        ++asked;
        return Icon(name == "nothing" ? "fan1" : name);
    }));
    text->SetText("x<quad name=nothing size=10/>");
    Frames();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text->imageInfos()[0].image->sprite(), Icon("fan1"));
}

// The pool grows to three objects in the first step and keeps that size while the active count
// goes 3, 1, 0, 2.
TEST_F(RichTextTest, IconObjectsAreReusedAndDeactivatedWhenUnused) {
    auto text = MakeText<CustomText>({600, 100});
    struct Step {
        const char* markup;
        std::size_t pool;
        int active;
    } steps[] = {
        {"<quad name=gem/><quad name=gem/><quad name=gem/>", 3, 3},
        {"one <quad name=gem/>", 3, 1},
        {"none", 3, 0},
        {"<quad name=gem/><quad name=gem/>", 3, 2},
    };
    std::vector<std::shared_ptr<Image>> first;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.markup);
        text->SetText(step.markup);
        Frames();
        EXPECT_EQ(text->imagePool().size(), step.pool);
        EXPECT_EQ(ActiveIcons(*text), step.active);
        // The pool after the first step is the reference. Comparing the shared pointers shows that
        // later steps use the same objects in the same order, not new ones of equal number.
        if (first.empty())
            first = text->imagePool();
        EXPECT_EQ(text->imagePool(), first);
    }
    // A text made with icons under it from a template finds them by name.
    auto other = MakeText<CustomText>({600, 100});
    // The children differ in name alone, and just the one named __sp may join the pool. Both start
    // inactive, so the text has to switch on the one it takes.
    for (const char* name : {"__sp", "decoration"}) {
        auto child = SceneObject::Create<RectTransform>(name);
        child->AddComponent<Image>();
        child->transform()->SetParent(other->transform(), false);
        child->SetActive(false);
    }
    other->SetText("<quad name=gem/>");
    Frames();
    ASSERT_EQ(other->imagePool().size(), 1u);
    EXPECT_EQ(other->imagePool()[0]->sceneObject()->name(), "__sp");
    EXPECT_TRUE(other->imagePool()[0]->sceneObject()->activeSelf());
}

// The animation component comes with the icon but reports -1 until its frames are in: still -1
// after the first step, 2 after four more.
TEST_F(RichTextTest, AnAnimatedIconLoadsItsFramesOnePerFrameThenLoops) {
    auto text = MakeText<CustomText>({600, 100});
    text->SetText("<quad name=gem size=40 anim=2/>");
    Frames();
    auto image = text->imageInfos().at(0).image;
    auto anim = image->GetComponent<ConfigSpriteAnim>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->animID(), -1);  // loading
    Frames(4);
    EXPECT_EQ(anim->animID(), 2);
    EXPECT_TRUE(anim->enabled());
    EXPECT_TRUE(image->enabled());
    EXPECT_FLOAT_EQ(anim->time, 0.5f);
    ASSERT_EQ(anim->FrameCount(), 4);
    std::vector<std::shared_ptr<Sprite>> fans{Icon("fan1"), Icon("fan2"), Icon("fan3"),
                                              Icon("fan4")};
    std::vector<std::shared_ptr<Sprite>> seen{image->sprite()};
    std::vector<int> changedAt;
    // Four sprites in 0.5 s last 0.125 s each, or 7.5 frames at 60 a second, so 72 frames hold
    // about nine changes and more than two loops.
    for (int frame = 1; frame <= 72; ++frame) {
        Frames();
        if (image->sprite() != seen.back()) {
            seen.push_back(image->sprite());
            changedAt.push_back(frame);
        }
    }
    ASSERT_GE(seen.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(seen[i], fans[i % 4]) << i;
    // A step of 7.5 frames lands on 7 or 8 whole ones, hence the tolerance of one.
    for (std::size_t i = 1; i < changedAt.size(); ++i)
        EXPECT_NEAR(changedAt[i] - changedAt[i - 1], 8, 1);  // ~0.125 s
    // The same id again changes nothing; no animation disables it.
    anim->PlayByCfg(2);
    EXPECT_EQ(anim->animID(), 2);
    // The icon now has no anim. The component stays on its object but has to stop and forget its
    // id.
    text->SetText("<quad name=gem size=40/>");
    Frames();
    EXPECT_FALSE(anim->enabled());
    EXPECT_EQ(anim->animID(), -1);
}

// Pins the table's contents, the order of the sprites included, so a change to an animation has to
// be made here too. The first id past the end gives null, not a default item.
TEST_F(RichTextTest, SpriteTableHoldsTheSixAnimations) {
    struct Case {
        int id;
        std::vector<std::string> sprites;
    } cases[] = {
        {1, {"cry1", "cry2", "cry3"}},         {2, {"fan1", "fan2", "fan3", "fan4"}},
        {3, {"gui1", "gui2", "gui3"}},         {4, {"han1", "han2", "han3"}},
        {5, {"kou1", "kou2", "kou3", "kou4"}}, {6, {"who1", "who2", "who3", "who4", "who5"}},
    };
    for (const auto& c : cases) {
        const SpriteTable::Item* item = SpriteTable::GetItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->_spriteList, c.sprites) << c.id;
        EXPECT_FLOAT_EQ(item->_time, 0.5f);
        EXPECT_TRUE(item->_isLoop);
        EXPECT_TRUE(item->_autoPlay);
    }
    EXPECT_EQ(SpriteTable::GetItem(7), nullptr);
}

TEST_F(RichTextTest, SpriteAnimStepsThroughItsFramesLoopingOrNot) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        auto object = SceneObject::Create<RectTransform>("anim");
        object->transform()->SetParent(canvas->transform(), false);
        auto image = object->AddComponent<Image>();
        // Switched off while the component is added and filled in, since activation starts
        // playback and should find the frames, time and loop flag ready.
        object->SetActive(false);
        auto anim = object->AddComponent<SpriteAnim>();
        anim->AllSprites = {Icon("fan1"), Icon("fan2"), Icon("fan3"), Icon("fan4")};
        anim->time = 1;
        anim->isLoop = loop;
        object->SetActive(true);  // rewinds to frame 0 and plays
        EXPECT_EQ(anim->currentFrame(), 0);
        EXPECT_EQ(image->sprite(), Icon("fan1"));
        std::vector<int> frames{0};
        std::vector<float> at;
        // Ninety frames of 1/60 s are about 1.5 s at 0.25 s a sprite: a loop passes 0, 1, 2, 3, 0
        // and ends on 1, while a single run has stopped on 3.
        for (int i = 1; i <= 90; ++i) {
            Frames();
            if (anim->currentFrame() != frames.back()) {
                frames.push_back(anim->currentFrame());
                at.push_back(Time::time());
            }
        }
        if (loop) {
            EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1}));
            // A change shows at a frame boundary, so a gap may miss 0.25 s by up to one frame; the
            // 1e-3 covers rounding.
            for (std::size_t i = 1; i < at.size(); ++i)
                EXPECT_NEAR(at[i] - at[i - 1], 0.25, 1.0 / 60 + 1e-3);
        } else {
            EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3}));
            EXPECT_FALSE(anim->isPlaying());
            EXPECT_EQ(image->sprite(), Icon("fan4"));
        }
        anim->Pause();
        // Rewind has to put the first sprite back at once, with no frame stepped before the check.
        anim->Rewind();
        EXPECT_EQ(image->sprite(), Icon("fan1"));
        Object::DestroyImmediate(object);
    }
}
