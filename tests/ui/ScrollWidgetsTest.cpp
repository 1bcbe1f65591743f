/*
 * Runs the paging, grid and fading widgets on a canvas and compares what they show with geometry
 * worked out by hand. A typical test attaches a widget to rects of known size, moves the content
 * or a cell, or hands over a pointer release, and lets frames pass before it looks at the result.
 * The pager and grid report through delegates that fill local logs, and these are checked against
 * the widgets' own lists and positions. Glides, the pager's start delay and object creation take
 * frames, so a check made too early would see a half-finished state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "support/UIFixture.h"
#include "ui/UIMultiScrollIndex.h"
#include "ui/UIMultiScroller.h"
#include "ui/UIScrollCellAlphaChange.h"
#include "ui/UIScrollPage.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework;

namespace {

// Builds the rects the tests share, while canvas, events and Frames() come from the base fixture.
// A frame lasts 1/60 s, so Frames(120) lets two seconds pass.
class ScrollWidgetsTest : public VornTest::UIFixture {
protected:
    std::shared_ptr<RectTransform> Rect(const std::string& name,
                                        const std::shared_ptr<Transform>& parent, Vector2 size,
                                        Vector2 pivot = {0.5f, 0.5f}) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent, false);
        // The object was created with a RectTransform as its transform, which is what makes this
        // unchecked downcast valid.
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetPivot(pivot);
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({0, 0});
        return rect;
    }

    // A rect pinned to its parent's top-left corner, as scroll contents and pages are in templates.
    std::shared_ptr<RectTransform> TopLeft(const std::string& name,
                                           const std::shared_ptr<Transform>& parent, Vector2 size) {
        auto rect = Rect(name, parent, size, {0, 1});
        // With both anchors on one point the size delta is the whole size. The anchored position
        // is then measured from that corner, so zero lays the rect's top-left pivot exactly on it.
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({0, 1});
        rect->SetAnchoredPosition({0, 0});
        return rect;
    }
};

// A 400 x 300 horizontal pager at the screen centre over pages made from a template.
struct Pager {
    std::shared_ptr<ScrollRect> scroll;
    std::shared_ptr<UIScrollPage> page;
    std::shared_ptr<RectTransform> content;
    // Page index and object in the order of the show calls. One object may appear under several
    // indices, so only its latest entry tells which page it stands for.
    std::vector<std::pair<int, std::shared_ptr<SceneObject>>> shown;
};

}  // namespace

// Hands releases straight to the page component first, so that position and last pointer movement
// can be set independently, and then repeats one flick through the event system to check that the
// two agree.
TEST_F(ScrollWidgetsTest, PagerSnapsToTheNearestPageOrFlicksToTheNext) {
    auto view = Rect("pager", canvas->transform(), {400, 300}, {0, 1});
    // The pivot is the top-left corner, so half the size left and up of the centre puts the middle
    // of the view at the screen centre, where the drag below presses.
    view->SetAnchoredPosition({-200, 150});
    view->sceneObject()->AddComponent<Image>();
    Pager pager;
    pager.content = TopLeft("content", view, {400, 300});
    auto item = TopLeft("page", pager.content, {400, 300});
    pager.scroll = view->sceneObject()->AddComponent<ScrollRect>();
    pager.scroll->SetContent(pager.content);
    pager.scroll->SetVertical(false);
    // Without inertia the scroll rect adds no movement of its own after a release, so the final
    // position comes from the pager's glide alone.
    pager.scroll->SetInertia(false);
    pager.page = view->sceneObject()->AddComponent<UIScrollPage>();
    pager.page->SetPageNum(5);
    pager.page->SetPageItem(item->sceneObject());
    pager.page->SetOnShowDelegate(UIScrollPage::OnShowPageDelegate::FromCallable(
        [&](std::int32_t index, std::shared_ptr<SceneObject> object) {
            pager.shown.emplace_back(index, object);
        }));
    pager.page->Init();
    // Five pages leave four steps between the first and the last, so the normalized stops are 1/4
    // apart.
    EXPECT_EQ(pager.page->pages(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // Init widens the content from one page to five: 5 * 400 = 2000.
    EXPECT_EQ(pager.content->rect().width, 2000);
    EXPECT_EQ(pager.page->currentPageIndex(), 0);
    ASSERT_EQ(pager.shown.size(), 1u);
    EXPECT_EQ(pager.shown[0].first, 0);
    // The template lies inside the content, so it must be hidden or it would cover page 0 as an
    // extra page.
    EXPECT_FALSE(item->sceneObject()->activeSelf());

    // The stops are 0.25 apart. Position 0.3 is 0.05 from page 1 and 0.2 from page 2, so a slow
    // release takes page 1. Position 0.05 is nearest to page 0, yet a movement of -3 counts as a
    // flick and goes one page on from the resting page. At 0.375 both neighbours are exactly 0.125
    // away, and the lower index is expected.
    struct Case {
        const char* name;
        int from;        // the page it rests on first
        float position;  // the normalized position at release
        float deltaX;    // the pointer's last movement
        int expected;
    } cases[] = {
        {"slow release snaps to the nearest page", 0, 0.3f, 0.5f, 1},
        {"a flick left goes to the next page", 0, 0.05f, -3, 1},
        {"a flick right goes back a page", 2, 0.45f, 3, 1},
        {"on the last page a flick left stays", 4, 1, -3, 4},
        {"on the first page a flick right stays", 0, 0, 3, 0},
        {"halfway the first of the two pages wins", 1, 0.375f, 0, 1},
    };
    PointerEventData release;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first settles on its starting page, because a flick counts from the current
        // page and the case before left another one current.
        pager.scroll->SetHorizontalNormalizedPosition(
            pager.page->pages()[static_cast<std::size_t>(c.from)]);
        release.delta = {0, 0};
        pager.page->OnEndDrag(release);
        // A wrong starting page would make the rest of the case meaningless, so this check stops
        // the test.
        ASSERT_EQ(pager.page->currentPageIndex(), c.from);
        pager.scroll->SetHorizontalNormalizedPosition(c.position);
        release.delta = {c.deltaX, 0};
        // The begin and end calls carry the same event, and the release decides at once: the index
        // is checked before any frame runs, the position only after the glide.
        pager.page->OnBeginDrag(release);
        pager.page->OnEndDrag(release);
        EXPECT_EQ(pager.page->currentPageIndex(), c.expected);
        Frames(120);
        EXPECT_NEAR(pager.scroll->horizontalNormalizedPosition(), pager.page->pages()[c.expected],
                    0.01);
        // The page now in view has been shown and sits where its index says.
        auto& items = pager.page->showPageItems();
        // Searches from the newest entry backwards, because an object that showed this page
        // earlier may have been moved to another page since.
        auto it = std::find_if(pager.shown.rbegin(), pager.shown.rend(),
                               [&](const auto& s) { return s.first == c.expected; });
        ASSERT_NE(it, pager.shown.rend());
        EXPECT_NEAR(it->second->transform()->localPosition().x,
                    400.0f * static_cast<float>(c.expected), 0.01);
        EXPECT_TRUE(it->second->activeSelf());
        // A 400 wide view over 400 wide pages touches two at most. The limit of three leaves room
        // for one more but still fails if all five pages stay shown.
        EXPECT_LE(items.size(), 3u);
    }

    // A real drag: the pointer's last step decides, then the view glides there.
    pager.scroll->SetHorizontalNormalizedPosition(0);
    // The assignment clears the flick left over from the last case, so this release snaps to page
    // 0 by position alone.
    pager.page->OnEndDrag(release = PointerEventData{});
    Frames(60);
    // Five steps of 20 to the left move the view by at most 100 of the 1600 it can scroll, or
    // 0.0625, which is still nearest to page 0. Only the flick can lead to page 1.
    events->Drag({400, 300}, {300, 300}, 5);
    EXPECT_EQ(pager.page->currentPageIndex(), 1);
    Frames(120);
    // Page 1 starts 400 into the content. The tolerance of 4 allows for a glide that approaches
    // its target without quite landing on it.
    EXPECT_NEAR(pager.content->localPosition().x, -400, 4);
}

// A release during the first tenth of a second is remembered and not dropped: the target is set
// right after Init, and the view starts to move once the delay is over.
TEST_F(ScrollWidgetsTest, PagingWaitsATenthOfASecondAfterInit) {
    auto view = Rect("pager", canvas->transform(), {400, 300}, {0, 1});
    auto content = TopLeft("content", view, {400, 300});
    auto item = TopLeft("page", content, {400, 300});
    auto scroll = view->sceneObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    auto page = view->sceneObject()->AddComponent<UIScrollPage>();
    page->SetPageItem(item->sceneObject());
    page->Init();
    PointerEventData release;
    // A clear flick to the left, so the target is page 1 and any movement shows as a position
    // above 0.
    release.delta = {-5, 0};
    page->OnEndDrag(release);
    Frames(5);  // 0.083 s
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
    // Eight frames make about 0.133 s, just past the delay. The glide has only begun, so the check
    // asks for movement and not for arrival.
    Frames(3);
    EXPECT_GT(scroll->horizontalNormalizedPosition(), 0);
    // Settings keep their floors.
    page->SetPageNum(0);
    page->SetSmooting(0.5f);
    page->SetMinOffset(0);
    EXPECT_EQ(page->PageNum(), 1u);
    EXPECT_EQ(page->Smooting(), 1);
    EXPECT_EQ(page->MinOffset(), 1);
}

// Follows one grid from an empty list through a scroll made while objects are still being created,
// and then through a reset, checking that no index is lost or made twice.
TEST_F(ScrollWidgetsTest, GridScrollerKeepsItsLinesAliveAndMakesOneItemPerFrame) {
    // 500 high: six rows of 105 always cover it.
    auto view = Rect("grid", canvas->transform(), {2600, 500}, {0, 1});
    auto content = Rect("content", view, {2600, 600}, {0, 1});
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    auto item = Rect("item", canvas->transform(), {500, 100}, {0, 1});
    // The template hangs under the canvas and not the content, and is switched off so that it is
    // not seen as an item itself.
    item->sceneObject()->SetActive(false);
    auto scroller = view->sceneObject()->AddComponent<UIMultiScroller>();
    scroller->_movement = UIMultiScroller::Arrangement::Vertical;
    scroller->itemTemplate = item->sceneObject();
    scroller->_content = content;
    std::vector<int> created, recycled;
    scroller->OnItemCreate = UIMultiScroller::OnItemCreateHandler::FromCallable(
        [&](std::int32_t index, std::shared_ptr<SceneObject>) { created.push_back(index); });
    scroller->OnItemRecycle = UIMultiScroller::OnItemRecycleHandler::FromCallable(
        [&](std::int32_t index, std::shared_ptr<SceneObject>) { recycled.push_back(index); });
    scroller->Init(100);
    EXPECT_TRUE(scroller->StartFlag());
    // 100 items in rows of 5 make 20 rows of 100, with a gap of 5 between neighbours and none
    // after the last: 2095.
    EXPECT_EQ(content->rect().height, 20 * 100 + 19 * 5);
    EXPECT_EQ(scroller->itemList().size(), 0u);
    // Init only queues the work: six rows of five indices wait, and no object exists until a frame
    // runs.
    EXPECT_EQ(scroller->pendingInstantiations(), 30u);
    auto liveIndices = [&] {
        std::vector<int> indices;
        for (const auto& live : scroller->itemList())
            indices.push_back(live->Index());
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    auto range = [](int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    };
    for (int frame = 1; frame <= 5; ++frame) {
        Frames(1);
        EXPECT_EQ(scroller->itemList().size(), static_cast<std::size_t>(frame));
    }
    // Scrolled one row down while 25 items still wait for their objects: the
    // five recycled items serve the new row at once, the queue goes on.
    content->SetAnchoredPosition({0, 105});
    // Called by hand, as nothing binds the scroll event here. The argument is empty although the
    // content stands at 105, so the result has to come from the content's position.
    scroller->OnValueChange({});
    // The order in which items are recycled is not part of the expectation, only which ones are.
    std::sort(recycled.begin(), recycled.end());
    EXPECT_EQ(recycled, range(0, 5));
    // More frames than the 25 waiting items need at one per frame.
    Frames(40);
    // Row 0 is gone and rows 1 to 6 are live, which gives indices 5 to 34.
    EXPECT_EQ(liveIndices(), range(5, 35));
    EXPECT_EQ(scroller->pendingInstantiations(), 0u);
    // A set drops duplicates, so equal sizes prove that the queue and the reused objects never
    // served the same index.
    std::set<int> unique(created.begin(), created.end());
    EXPECT_EQ(unique.size(), created.size()) << "an index was made twice";
    auto seven = scroller->GetItemByIndex(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->name(), "Scroll_07");
    // Index 7 is row 1, column 2: x = 2 * 505 = 1010 and y = -105.
    EXPECT_EQ(seven->transform()->localPosition(), (Vector3{1010, -105, 0}));
    EXPECT_TRUE(seven->activeSelf());
    EXPECT_EQ(scroller->GetItemByIndex(3), nullptr);

    scroller->ResetScroller();
    EXPECT_EQ(content->anchoredPosition().y, 0);
    // No frame runs after the reset, so the 30 objects that already exist must be given the first
    // six rows at once, with nothing queued.
    EXPECT_EQ(liveIndices(), range(0, 30));
    EXPECT_EQ(scroller->pendingInstantiations(), 0u);
    EXPECT_EQ(scroller->GetItemByIndex(12)->name(), "Scroll_12");
}

// Checks the index arithmetic by itself: no item template is set and no frame runs.
TEST_F(ScrollWidgetsTest, GridPositionsNamesAndScrollbarValues) {
    auto content = Rect("content", canvas->transform(), {600, 600}, {0, 1});
    auto scroller = content->sceneObject()->AddComponent<UIMultiScroller>();
    scroller->_content = content;
    // Vertical index 123 is row 24, column 3, so x = 3 * 505 = 1515 and y = -24 * 105 = -2520.
    // Horizontal fills columns first: index 12 is column 2, row 2, so x = 2 * 500 = 1000 and y =
    // -2 * 105 = -210.
    struct Case {
        UIMultiScroller::Arrangement arrangement;
        int index;
        Vector3 position;
    } cases[] = {
        {UIMultiScroller::Arrangement::Vertical, 0, {0, 0, 0}},
        {UIMultiScroller::Arrangement::Vertical, 7, {1010, -105, 0}},
        {UIMultiScroller::Arrangement::Vertical, 123, {1515, -2520, 0}},
        // Columns of maxPerLine items, placed at cellWidth without a gap.
        {UIMultiScroller::Arrangement::Horizontal, 7, {500, -210, 0}},
        {UIMultiScroller::Arrangement::Horizontal, 12, {1000, -210, 0}},
    };
    for (const auto& c : cases) {
        scroller->_movement = c.arrangement;
        EXPECT_EQ(scroller->GetPosition(c.index), c.position) << c.index;
    }
    auto object = SceneObject::Create<RectTransform>("item");
    auto index = object->AddComponent<UIMultiScrollIndex>();
    index->SetScroller(scroller);
    // Numbers below 10 are padded to two digits, and longer ones keep all their digits.
    for (auto [value, name] : std::vector<std::pair<int, std::string>>{
             {5, "Scroll_05"}, {9, "Scroll_09"}, {10, "Scroll_10"}, {123, "Scroll_123"}}) {
        index->SetIndex(value);
        EXPECT_EQ(object->name(), name);
    }

    scroller->_movement = UIMultiScroller::Arrangement::Vertical;
    scroller->Init(100);  // 20 rows: 2095 high
    scroller->VisibleRegionHeight = 400;
    scroller->VisibleRegionRows = 4;
    // The distance the content can travel: 2095 - 400 = 1695, the divisor that turns a position
    // into a scrollbar value.
    float m = 2095 - 400;
    EXPECT_FLOAT_EQ(scroller->GetScrollbarValueByPosY(10), 1);  // above item 2's row
    // The position is brought to the middle of the view, half of 400 below its top: 1 - (500 -
    // 200) / 1695, about 0.823.
    EXPECT_FLOAT_EQ(scroller->GetScrollbarValueByPosY(-500), 1 - (-200 + 500) / m);
    // The plain formula gives 1 - 4800 / 1695, which is negative, so the lower limit of 0.001
    // applies.
    EXPECT_FLOAT_EQ(scroller->GetScrollbarValueByPosY(-5000), 0.001f);
    // Item 50 starts row 10, whose top is at -1050. Another 50, half the cell height, gives the
    // row's middle, so the index form must match the position form there.
    EXPECT_FLOAT_EQ(scroller->GetScrollbarValueByIndex(50),
                    scroller->GetScrollbarValueByPosY(-1050 - 50));
}

TEST_F(ScrollWidgetsTest, CellsFadeTowardTheFarEdgeOfTheirScrollView) {
    auto view = Rect("view", canvas->transform(), {300, 400});
    auto scroll = view->sceneObject()->AddComponent<ScrollRect>();
    auto content = Rect("content", view, {300, 400});
    scroll->SetContent(content);
    auto cell = Rect("cell", content, {100, 20});
    auto fade = cell->sceneObject()->AddComponent<UIScrollCellAlphaChange>();
    // The first frame lets the component move the view's pivot to the near edge and find its
    // canvas group, so neither can be checked before it.
    Frames(1);
    EXPECT_EQ(view->pivot(), (Vector2{0.5f, 1}));
    EXPECT_EQ(view->anchoredPosition(), (Vector2{0, 200}));  // the rect stays where it was
    ASSERT_NE(fade->canvasGroup, nullptr);
    // Alpha is the height above the bottom edge divided by 400, so y = -150 gives (200 - 150) /
    // 400 = 0.125. The cell at -300 is outside the view, where the formula would give -0.25, and
    // it is expected to match the case before it, so keep these two in order.
    struct Case {
        float y;  // the cell's position in the view's old centred frame
        float alpha;
    } cases[] = {{199, 1.0f / 400 * 399}, {0, 0.5f}, {-150, 0.125f}, {-300, 0.125f}};
    for (const auto& c : cases) {
        cell->SetLocalPosition({0, c.y, 0});
        // The content's frame moved with the pivot; put the cell back in screen terms.
        cell->SetPosition({400, 300 + c.y, 0});
        Frames(1);
        EXPECT_NEAR(fade->alhpa, c.alpha, 1e-3) << c.y;
        EXPECT_NEAR(fade->canvasGroup->alpha(), c.alpha, 1e-3) << c.y;
    }
}

TEST_F(ScrollWidgetsTest, HorizontalCellsFadeTowardTheLeftEdgeOfTheirScrollView) {
    auto view = Rect("view", canvas->transform(), {300, 400});
    auto scroll = view->sceneObject()->AddComponent<ScrollRect>();
    auto content = Rect("content", view, {300, 400});
    scroll->SetContent(content);
    auto cell = Rect("cell", content, {20, 100});
    auto fade = cell->sceneObject()->AddComponent<UIScrollCellAlphaChange>();
    // Set before the first frame, because the pivot that frame chooses depends on the direction.
    fade->direction = UIScrollCellAlphaChange::Direction::Horizontal;
    Frames(1);
    EXPECT_EQ(view->pivot(), (Vector2{1, 0.5f}));
    EXPECT_EQ(view->anchoredPosition(), (Vector2{150, 0}));  // the rect stays where it was
    // The same fade over a width of 300, measured from the left edge: x = -120 gives (150 - 120) /
    // 300 = 0.1. The cell at -200 is past that edge and again expects the alpha of the case before
    // it.
    struct Case {
        float x;  // from the view's centre
        float alpha;
    } cases[] = {{149, 1 - 1.0f / 300}, {0, 0.5f}, {-120, 0.1f}, {-200, 0.1f}};
    for (const auto& c : cases) {
        cell->SetPosition({400 + c.x, 300, 0});
        Frames(1);
        EXPECT_NEAR(fade->alhpa, c.alpha, 1e-3) << c.x;
        EXPECT_NEAR(fade->canvasGroup->alpha(), c.alpha, 1e-3) << c.x;
    }
}

// Jumps of any size in one frame, by the content's position, leave exactly
// the pages the viewport covers shown, each at its place.
TEST_F(ScrollWidgetsTest, PagerShowsTheCoveredPagesAfterAnyJump) {
    auto view = Rect("pager", canvas->transform(), {400, 300}, {0, 1});
    auto content = TopLeft("content", view, {400, 300});
    auto item = TopLeft("page", content, {400, 300});
    auto scroll = view->sceneObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    scroll->SetVertical(false);
    scroll->SetInertia(false);
    // Lets the content stay wherever a jump puts it, without the scroll rect pulling it back to
    // its bounds.
    scroll->SetMovementType(ScrollRect::MovementType::Unrestricted);
    auto page = view->sceneObject()->AddComponent<UIScrollPage>();
    page->SetPageNum(2000);
    page->SetSmooting(1);
    page->SetPageItem(item->sceneObject());
    // Keyed by object, so reusing one for another page overwrites its entry and the map holds the
    // latest index.
    std::map<const SceneObject*, int> showing;
    page->SetOnShowDelegate(UIScrollPage::OnShowPageDelegate::FromCallable(
        [&](std::int32_t index, std::shared_ptr<SceneObject> object) {
            showing[object.get()] = index;
        }));
    page->Init();
    // Seven frames make about 0.117 s, enough to get past the pager's tenth of a second after
    // Init.
    Frames(7);
    for (float jump : {0.5f, 1.0f, 1.01f, 2.0f, 10.0f, 1000.0f}) {
        for (float direction : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(jump * direction) + " viewports");
            // Backward runs start at the last page, 1999 * 400, so that they have room to move.
            float offset = direction > 0 ? 0 : 1999 * 400;
            for (int step = 0; step < 5; ++step) {
                offset = std::clamp(offset + direction * jump * 400, 0.0f, 1999.0f * 400);
                content->SetLocalPosition({-offset, 0, 0});
                page->OnBeginDrag(*std::make_unique<PointerEventData>());  // no glide
                Frames(1);
                // Read back from the content, so that the expectation uses the position the pager
                // worked from.
                float x = -content->localPosition().x;
                int first = static_cast<int>(std::floor(x / 400));
                // The right edge is exclusive: at 400 the view ends at 800, so only page 1 is
                // covered, while at 200 it ends at 600 and pages 0 and 1 are. The minimum keeps
                // the index within the 2000 pages.
                int last = std::min(static_cast<int>(std::ceil((x + 400) / 400)) - 1, 1999);
                // The number of pages hidden before the view equals the index of the first shown
                // page, so the list and this offset together give each page's index.
                ASSERT_EQ(page->hideHeadNum(), first) << "at " << x;
                ASSERT_EQ(page->showPageItems().size(), static_cast<std::size_t>(last - first + 1))
                    << "at " << x;
                for (std::size_t k = 0; k < page->showPageItems().size(); ++k) {
                    const auto& shown = page->showPageItems()[k];
                    EXPECT_EQ(showing.at(shown.get()), first + static_cast<int>(k));
                    EXPECT_EQ(shown->transform()->localPosition().x,
                              400.0f * static_cast<float>(first + static_cast<int>(k)));
                    EXPECT_TRUE(shown->activeSelf());
                }
            }
        }
    }
}

// The grid's live window follows the content in both arrangements, by any
// jump and without a value-changed binding; spare items are hidden.
TEST_F(ScrollWidgetsTest, GridLiveWindowFollowsTheContentInBothArrangements) {
    for (auto arrangement :
         {UIMultiScroller::Arrangement::Vertical, UIMultiScroller::Arrangement::Horizontal}) {
        bool vertical = arrangement == UIMultiScroller::Arrangement::Vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        auto view = Rect("grid", canvas->transform(),
                         vertical ? Vector2{600, 500} : Vector2{1600, 600}, {0, 1});
        auto content = Rect("content", view, {600, 600}, {0, 1});
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        auto item = Rect("item", canvas->transform(), {500, 100}, {0, 1});
        item->sceneObject()->SetActive(false);
        auto scroller = view->sceneObject()->AddComponent<UIMultiScroller>();
        scroller->_movement = arrangement;
        scroller->itemTemplate = item->sceneObject();
        scroller->_content = content;
        scroller->Init(1000);
        // Lines are 105 apart in rows, 500 in columns.
        float pitch = vertical ? 105 : 500;
        float viewLength = vertical ? 500 : 1600;
        Vector2 size = content->rect().size();
        // 1000 items make 200 lines of 5. Rows have a gap of 5 between them, while columns stand
        // edge to edge.
        EXPECT_EQ(vertical ? size.y : size.x, vertical ? 200 * 100 + 199 * 5 : 200 * 500);
        Frames(60);
        for (float jump : {0.5f, 1.0f, 1.01f, 2.0f, 10.0f, 1000.0f}) {
            for (float direction : {1.0f, -1.0f}) {
                SCOPED_TRACE(std::to_string(jump * direction) + " viewports");
                // Counts a full pitch for every line, so for rows the far end is 200 * 105 - 500 =
                // 20500.
                float offset = direction > 0 ? 0 : 200 * pitch - viewLength;
                for (int step = 0; step < 4; ++step) {
                    offset = std::clamp(offset + direction * jump * viewLength, 0.0f,
                                        200 * pitch - viewLength);
                    // Scrolling forward moves the content up in a vertical grid and left in a
                    // horizontal one, hence the opposite signs.
                    content->SetAnchoredPosition(vertical ? Vector2{0, offset}
                                                          : Vector2{-offset, 0});
                    Frames(40);  // new objects come one per frame
                    // With rows at offset 250 the view spans 250 to 750: floor(250 / 105) = 2 and
                    // ceil(750 / 105) - 1 = 7, so items 10 to 39 must be live. Further live items
                    // are allowed.
                    int firstLine = static_cast<int>(std::floor(offset / pitch));
                    int lastLine = static_cast<int>(std::ceil((offset + viewLength) / pitch)) - 1;
                    for (int i = firstLine * 5; i < std::min(1000, (lastLine + 1) * 5); ++i) {
                        auto live = scroller->GetItemByIndex(i);
                        ASSERT_NE(live, nullptr) << "item " << i << " at " << offset;
                        EXPECT_TRUE(live->activeSelf());
                        EXPECT_EQ(live->transform()->localPosition(), scroller->GetPosition(i));
                    }
                    // Spare objects stay under the content but inactive, so the active children
                    // must number exactly the live items. The template is parented to the canvas
                    // and does not count.
                    std::size_t active = 0;
                    for (const auto& child : content->children())
                        active += child->sceneObject()->activeSelf() ? 1 : 0;
                    EXPECT_EQ(active, scroller->itemList().size());
                }
            }
        }
        // Removes this grid before the next arrangement builds its own on the same canvas.
        Object::DestroyImmediate(view->sceneObject());
    }
}
