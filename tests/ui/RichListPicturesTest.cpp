/*
 * Builds two scenes on the fixture's 800 x 600 canvas, steps the player so that lists and texts
 * update, and compares the rendered screen with a named picture. Each test first asserts a few
 * numbers, such as hidden rows or links found, so a broken layout stops the test before any
 * picture is compared. The two helpers make coloured rectangles and pin them to a top left corner,
 * which the list scene needs for its scrolling arithmetic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/BandedPicture.h"
#include "../support/PictureTest.h"
#include "RichTextFixture.h"
#include "engine/content/Resources.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "ui/CustomText.h"
#include "ui/EmojiText.h"
#include "ui/UITableView.h"

using namespace Engine;
using namespace Engine::UI;
using Vorn::Framework::CustomText;
using Vorn::Framework::UITableView;
using VornTest::RichTextTest;

namespace {

// The object is parented before its size and position are set, and SetParent gets false, so those
// values are read in the parent's space. The pivot decides which point of the rectangle lands on
// the position: with the default it is the centre, with {0, 1} the top left corner.
std::shared_ptr<RectTransform> Panel(const std::shared_ptr<Transform>& parent, Vector2 size,
                                     Vector2 position, Color color, Vector2 pivot = {0.5f, 0.5f}) {
    auto object = SceneObject::Create<RectTransform>("panel");
    object->transform()->SetParent(parent, false);
    auto rect = std::static_pointer_cast<RectTransform>(object->transform());
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    object->AddComponent<Image>()->SetColor(color);
    return rect;
}

// With anchors and pivot on the same corner, the rectangle grows right and down from its position.
// The argument is returned so that calls can be nested.
std::shared_ptr<RectTransform> TopLeft(const std::shared_ptr<RectTransform>& rect) {
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetPivot({0, 1});
    return rect;
}

}  // namespace

// A mail list of two hundred rows, each a coloured row with a rich-text line
// (a coloured link, an icon, plain words), scrolled part-way down.
TEST_F(RichTextTest, PictureOfAScrolledMailList) {
    // As large as the canvas, so the background of the picture comes from this panel and not from
    // whatever the screen is cleared to.
    Panel(canvas->transform(), {800, 600}, {0, 0}, {0.08f, 0.1f, 0.16f, 1});
    auto view =
        Panel(canvas->transform(), {360, 420}, {-180, 210}, {0.14f, 0.17f, 0.25f, 1}, {0, 1});
    // Clips the content to the 360 x 420 view; rows reaching past its edge would otherwise be
    // drawn over the background.
    view->sceneObject()->AddComponent<RectMask2D>();
    auto contentObject = SceneObject::Create<RectTransform>("content");
    contentObject->transform()->SetParent(view, false);
    auto contentRect = TopLeft(std::static_pointer_cast<RectTransform>(contentObject->transform()));
    contentRect->SetLocalPosition({0, 0, 0});
    auto cell = TopLeft(Panel(contentRect, {340, 44}, {0, 0}, {0.22f, 0.26f, 0.36f, 1}));
    // An inset of 10 on the left leaves 10 on the right as well: 10 + 340 + 10 fills the view's
    // width of 360.
    cell->SetLocalPosition({10, 0, 0});
    auto lineObject = SceneObject::Create<RectTransform>("line");
    lineObject->transform()->SetParent(cell, false);
    auto line = std::static_pointer_cast<RectTransform>(lineObject->transform());
    line->SetAnchorMin({0, 0});
    line->SetAnchorMax({1, 1});
    // The anchors stretch over the cell, so the size is relative to it: 340 - 16 by 44 - 8 gives
    // 324 x 36, a margin of 8 at the sides and 4 above and below.
    line->SetSizeDelta({-16, -8});
    line->SetAnchoredPosition({0, 0});
    auto text = lineObject->AddComponent<CustomText>();
    text->SetFontSize(16);
    text->SetAlignment(TextAnchor::MiddleLeft);

    auto list = view->sceneObject()->AddComponent<UITableView>();
    list->SetContent(contentRect);
    list->SetHorizontal(false);
    list->SetCell(cell->sceneObject());
    list->SetPadding(6);
    list->SetNumOfCellDelegate(UITableView::NumOfCellDelegate::FromCallable([] { return 200; }));
    // Colour and text are both written from the index alone, so the picture does not depend on
    // which row object the list hands over. GetChild(0) relies on the line being the cell's first
    // child. The number of gems stays within 10 to 99, because % 90 applies to index * 7 before 10
    // is added: index 20 gives 140 % 90 = 50, so 60 gems.
    list->SetOnShowCellDelegate(UITableView::OnShowCellDelegate::FromCallable(
        [](std::int32_t index, std::shared_ptr<SceneObject> row) {
            row->GetComponent<Image>()->SetColor(index % 2 ? Color{0.2f, 0.24f, 0.33f, 1}
                                                           : Color{0.25f, 0.3f, 0.42f, 1});
            auto rowText = row->transform()->GetChild(0)->sceneObject()->GetComponent<CustomText>();
            rowText->SetText("<a msg=mail" + std::to_string(index) + " color=#ffd24aff>Caravan " +
                             std::to_string(index + 1) + "</a> brought <quad name=gem size=18/> " +
                             std::to_string(10 + index * 7 % 90) + " gems");
        }));
    // Comes after the content, cell, padding and both delegates are set, so the list starts from a
    // complete setup.
    list->Init();
    Frames(2);
    // Scrolls in three steps with a frame after each, so the list has to keep up with a moving
    // content instead of being laid out once at the final place.
    for (int i = 0; i < 3; ++i) {
        contentRect->SetLocalPosition({0, contentRect->localPosition().y + 115, 0});
        Frames(1);
    }
    Frames(2);
    // Rows are 44 high with a padding of 6, so one starts every 50 units. The content has moved 3
    // * 115 = 345, and 345 / 50 leaves six whole steps above the top edge.
    ASSERT_EQ(list->numHeadHide(), 6);
    EXPECT_TRUE(VornTest::PictureMatches(VornTest::RenderScreenOnEveryThreadCount(), "mail-list"));
}

// A wrapped paragraph with coloured links and icons, and an emoji line whose
// emoji is drawn from its atlas cell.
TEST_F(RichTextTest, PictureOfRichText) {
    Panel(canvas->transform(), {800, 600}, {0, 0}, {0.95f, 0.93f, 0.88f, 1});
    auto object = SceneObject::Create<RectTransform>("paragraph");
    object->transform()->SetParent(canvas->transform(), false);
    auto rect = std::static_pointer_cast<RectTransform>(object->transform());
    rect->SetSizeDelta({520, 200});
    rect->SetAnchoredPosition({0, 80});
    auto paragraph = object->AddComponent<CustomText>();
    paragraph->SetFontSize(20);
    paragraph->SetColor({0.15f, 0.15f, 0.2f, 1});
    paragraph->SetText(
        "The <a msg=hero color=#c0392bff lb=[ rb=]>Iron Duke</a> sends <quad name=gem size=22/> 12 "
        "gems and a "
        "<a msg=map>map of the northern pass</a>. Open the <a color=#2e86c1ff msg=mail>mail</a> to "
        "read "
        "his letter <quad name=mail size=22/> before the caravan leaves at dawn.");
    auto emojiObject = SceneObject::Create<RectTransform>("emoji");
    emojiObject->transform()->SetParent(canvas->transform(), false);
    auto emojiRect = std::static_pointer_cast<RectTransform>(emojiObject->transform());
    emojiRect->SetSizeDelta({520, 40});
    emojiRect->SetAnchoredPosition({0, -80});
    auto emoji = emojiObject->AddComponent<EmojiText>();
    emoji->SetFontSize(20);
    emoji->SetColor({0.15f, 0.15f, 0.2f, 1});
    emoji->SetSecondTexture(Resources::Load<Texture2D>("Other/Texture/Emoji/emoji_atlas"));
    emoji->SetText("Welcome back [smile] see the <a href=news>news</a> [nope]");
    Frames(2);
    // One entry for each <a> tag; the third has its colour before its msg, so the order of
    // attributes must not matter. The <quad> icons are not counted.
    ASSERT_EQ(paragraph->hyperLinkInfos().size(), 3u);
    // One character entry belongs to each quad of four vertices. The lookup below depends on this
    // to turn an entry's index into a vertex index.
    ASSERT_EQ(emoji->meshCharacters().size(), emoji->mesh().size() / 4);
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    // The smile's cell is the atlas's yellow one: its quad's centre shows it.
    const auto& verts = emoji->mesh();
    const auto& characters = emoji->meshCharacters();
    // An entry of -1 stands for an emoji quad instead of a character. The first one found is
    // taken, and [smile] is the first bracketed name in the text.
    auto at = std::find(characters.begin(), characters.end(), -1);
    ASSERT_NE(at, characters.end());
    std::size_t quad = static_cast<std::size_t>(at - characters.begin()) * 4;
    // Vertices 0 and 2 of a quad are opposite corners, so their average is its centre.
    Vector2 centre{(verts[quad].position.x + verts[quad + 2].position.x) / 2,
                   (verts[quad].position.y + verts[quad + 2].position.y) / 2};
    Vector2 screen = ToScreen(*emoji, centre);
    // Screen y counts up from the bottom while bitmap rows count down from the top, hence 599 - y:
    // a point at y 220 is read from row 379.
    Color smile = picture.GetPixel(static_cast<int>(screen.x), 599 - static_cast<int>(screen.y));
    EXPECT_NEAR(smile.r, 1, 0.01);
    EXPECT_NEAR(smile.g, 210.0f / 255, 0.01);
    EXPECT_NEAR(smile.b, 0, 0.01);
    EXPECT_TRUE(VornTest::PictureMatches(picture, "rich-text"));
}
