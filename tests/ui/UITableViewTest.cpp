#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableViewHarness.h"
#include "engine/Debug.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;
using Vorn::Framework::UITableView;
using VornTest::TableViewHarness;

namespace {

class UITableViewTest : public VornTest::UIFixture {};

std::string Describe(const std::vector<TableViewHarness::Visible>& cells) {
    std::string out;
    for (const auto& c : cells)
        out += std::to_string(c.id) + "@" + std::to_string(c.start) + " ";
    return out;
}

// The same items at the same places, give or take what a spring leaves.
testing::AssertionResult SameCells(const std::vector<TableViewHarness::Visible>& actual,
                                   const std::vector<TableViewHarness::Visible>& expected) {
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        same =
            actual[i].id == expected[i].id && std::abs(actual[i].start - expected[i].start) < 0.05f;
    }
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "visible " << Describe(actual) << "\nexpected " << Describe(expected);
}

}  // namespace

TEST_F(UITableViewTest, FirstFillMakesCellsUntilThePaddedRunPassesTheViewport) {
    TableViewHarness list(canvas, true, 100);
    list.view->Init();
    ASSERT_EQ(list.view->shownCells().size(), 5u);
    std::vector<float> tops;
    for (const auto& cell : list.view->shownCells())
        tops.push_back(cell->transform()->localPosition().y);
    EXPECT_EQ(tops, (std::vector<float>{-10, -100, -190, -280, -370}));
    // The content spans all items: 100 of 80 with 99 gaps and both paddings.
    EXPECT_EQ(list.content->rect().height, 9010);
    EXPECT_EQ(list.view->shownCells()[0]->transform()->localPosition().x,
              7);  // the template's cross position
    EXPECT_FALSE(list.view->horizontal());
    EXPECT_FALSE(list.cellTemplate->activeSelf());
    EXPECT_EQ(list.created, 5);

    // A cache makes its cells at once and keeps them all while no more are shown.
    TableViewHarness cached(canvas, true, 100);
    cached.view->SetCache(8);
    cached.view->Init();
    EXPECT_EQ(cached.view->shownCells().size(), 8u);
    cached.SetOffset(300);
    Frames(1);
    EXPECT_EQ(cached.view->numHeadHide(), 0);
    EXPECT_EQ(cached.view->shownCells().size(), 8u);
    EXPECT_EQ(cached.hides, 0);
}

TEST_F(UITableViewTest, InitReportsItsConfigurationErrors) {
    auto log = CaptureLogSink::Install();
    TableViewHarness noCell(canvas, true, 10);
    noCell.view->SetCell(nullptr);
    noCell.view->Init();
    TableViewHarness nested(canvas, true, 10);
    auto between = SceneObject::Create<RectTransform>("between");
    between->transform()->SetParent(nested.viewRect, false);
    nested.content->SetParent(between->transform(), false);
    nested.view->Init();
    EXPECT_EQ(
        log->Lines(LogType::Error),
        (std::vector<std::string>{
            "cell is null", "should set content and viewport ,and viewport is content parent"}));
    EXPECT_FALSE(noCell.view->inited());
    EXPECT_FALSE(nested.view->inited());
    EXPECT_TRUE(nested.view->shownCells().empty());
    Frames(2);
    EXPECT_EQ(nested.created, 0);
}

// Live cells stay bounded by the viewport whatever the number of items, a walk
// through the list shows every index once and in order, and every hide ends
// the show of the same index on the same cell. The million-item list is walked
// for its first 40,000 items here (a whole walk costs half a minute under the
// sanitizers); bench_tableview walks all of it.
TEST_F(UITableViewTest, RecyclingIsBoundedAndShowsEveryIndexOnceInOrder) {
    struct Case {
        const char* name;
        bool vertical;
        int count;
        int walk;  // items to scroll through
        float viewLength;
        float itemLength;
    } cases[] = {
        {"10 items, vertical", true, 10, 10, 400, 80},
        {"10 items, horizontal", false, 10, 10, 400, 80},
        {"1,000 items with a long viewport", true, 1000, 1000, 4000, 6},
        // Small items keep every position a whole number in float.
        {"1,000,000 items, vertical", true, 1000000, 40000, 4000, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableViewHarness list(canvas, c.vertical, c.count, c.viewLength, c.itemLength);
        list.cellImages = c.count < 1000;
        list.view->Init();
        // The cells that fit, one partly shown at each end and one more that
        // is only recycled on the next frame.
        std::size_t bound =
            static_cast<std::size_t>(c.viewLength / (c.itemLength + TableViewHarness::kPadding)) +
            4;
        std::size_t most = list.view->shownCells().size();
        bool inOrder = true;
        std::int32_t expectedNext = 0;
        auto shownEnd = [&] {
            return list.view->numHeadHide() + static_cast<int>(list.view->shownCells().size());
        };
        while (shownEnd() < c.walk) {
            // Forward by less than a screen, never past the list's end.
            auto last = list.view->shownCells().back();
            float room = list.StartOf(last) + list.LengthOf(last) - (c.viewLength - 10) +
                         static_cast<float>(c.count - shownEnd()) *
                             (c.itemLength + TableViewHarness::kPadding);
            list.SetOffset(list.Offset() + std::min(c.viewLength - 20, room));
            player.Step(1.0f / 60);
            most = std::max(most, list.view->shownCells().size());
            for (std::int32_t index : list.shownIndices)
                inOrder = inOrder && index == expectedNext++;
            list.shownIndices.clear();
        }
        Frames(60);
        for (std::int32_t index : list.shownIndices)
            inOrder = inOrder && index == expectedNext++;
        ASSERT_TRUE(list.Consistent());
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(expectedNext, shownEnd());
        EXPECT_EQ(list.shows, shownEnd());
        EXPECT_LE(most, bound);
        EXPECT_LE(static_cast<std::size_t>(list.created), bound);
        EXPECT_EQ(list.unpairedHides, 0);
        EXPECT_EQ(list.hides + static_cast<long>(list.view->shownCells().size()), list.shows);
    }
}

// One script of drags, flicks, data changes and resets against one list; after
// each step the visible items and where they start are checked, for both
// orientations.
TEST_F(UITableViewTest, ScrollScriptKeepsVisibleItemsAndPositions) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        TableViewHarness list(canvas, vertical, 100);
        list.view->Init();
        player.Step(0);  // the view's first frame sets its movement type
        auto settle = [&](int frames) {
            for (int i = 0; i < frames; ++i)
                player.Step(1.0f / 60);
        };
        auto indexOf = [&](int id) {
            for (std::size_t i = 0; i < list.ids.size(); ++i) {
                if (list.ids[i] == id)
                    return static_cast<std::int32_t>(i);
            }
            return -1;
        };
        struct Step {
            const char* name;
            std::function<void()> act;
            int firstId;  // -1: whatever the act left first, checked for consistency
            float firstStart;
            bool hides = true;  // false: the act recycles without hide callbacks
        } steps[] = {
            {"laid out", [] {}, 0, 10},
            {"drag forward 200",
             [&] {
                 list.Drag(*events, 200);
                 settle(1);
             },
             2, -10},
            {"insert before the shown cells",
             [&] {
                 list.ids.insert(list.ids.begin(), list.nextId++);  // id 100
                 list.view->Insert(0);
                 settle(1);
             },
             2, -10, false},
            {"insert among the shown cells",
             [&] {
                 std::int32_t at = indexOf(4);
                 list.ids.insert(list.ids.begin() + at, list.nextId++);  // id 101 before 4
                 list.view->Insert(at);
                 settle(1);
             },
             2, -10, false},
            {"remove the first visible item",
             [&] {
                 std::int32_t at = indexOf(2);
                 list.ids.erase(list.ids.begin() + at);
                 list.view->RemoveAt(at);
                 settle(1);
             },
             3, -10, false},
            {"remove before the shown cells",
             [&] {
                 list.ids.erase(list.ids.begin());
                 list.view->RemoveAt(0);
                 settle(1);
             },
             3, -10, false},
            {"remove a shown item in the middle",
             [&] {
                 std::int32_t at = indexOf(101);
                 list.ids.erase(list.ids.begin() + at);
                 list.view->RemoveAt(at);
                 settle(1);
             },
             3, -10, false},
            {"a taller item pushes the later ones along",
             [&] {
                 list.sizes[9] = 200;
                 list.Drag(*events, 300);
                 settle(1);
             },
             6, -40},
            {"a refreshed item changes size in place",
             [&] {
                 list.sizes[7] = 40;
                 list.view->UpdateCellIdx(indexOf(7));
                 settle(1);
             },
             6, -40, false},
            {"drag back past the top springs to the head padding",
             [&] {
                 // A screen at a time, as a finger can, then past the top.
                 while (list.view->numHeadHide() > 0) {
                     list.Drag(*events, -300);
                     settle(1);
                 }
                 list.Drag(*events, -200);
                 settle(240);
             },
             0, 10},
            {"flick forward comes to rest",
             [&] {
                 Vector2 at{400, 300};
                 events->PointerDown(0, at);
                 for (int i = 1; i <= 6; ++i) {
                     at = vertical ? Vector2{400, at.y + 30} : Vector2{at.x - 30, 300};
                     events->PointerMove(0, at);
                     settle(1);
                 }
                 events->PointerUp(0, at);
                 settle(600);
             },
             -1, 0},
            {"reset returns to the first item",
             [&] {
                 list.view->ResetTableView();
                 settle(1);
             },
             0, 10},
        };
        for (auto& step : steps) {
            SCOPED_TRACE(step.name);
            long hidesBefore = list.hides;
            step.act();
            if (!step.hides) {
                EXPECT_EQ(list.hides, hidesBefore);
            }
            ASSERT_TRUE(list.Consistent());
            EXPECT_EQ(list.unpairedHides, 0);
            auto visible = list.VisibleCells();
            ASSERT_FALSE(visible.empty());
            if (step.firstId >= 0) {
                EXPECT_TRUE(SameCells(visible, list.Expected(step.firstId, step.firstStart)));
            }
            std::size_t bound = static_cast<std::size_t>(TableViewHarness::kViewLength / 50) + 4;
            EXPECT_LE(list.view->shownCells().size(), bound);
        }
        EXPECT_LE(list.created, 9);
    }
}

// Items that come back taller than they left: on the way back up nothing on
// screen jumps, not even in the frame that lines item 0 up at the head padding.
TEST_F(UITableViewTest, ScrollingBackToTheTopAlignsItemZeroWithoutAJump) {
    TableViewHarness list(canvas, true, 100);
    list.view->Init();
    for (int i = 0; i < 4; ++i) {
        list.SetOffset(list.Offset() + 300);
        player.Step(1.0f / 60);
    }
    ASSERT_GT(list.view->numHeadHide(), 4);
    for (int id = 0; id < 4; ++id)
        list.sizes[id] = 130;
    bool aligned = false;
    while (list.view->numHeadHide() > 0) {
        std::map<int, float> before;  // by item: cells move between items
        for (const auto& cell : list.view->shownCells())
            before[list.showing.at(cell.get())] = list.StartOf(cell);
        const float step = 250;
        int hiddenBefore = list.view->numHeadHide();
        list.SetOffset(list.Offset() - step);
        player.Step(0);
        for (const auto& cell : list.view->shownCells()) {
            auto it = before.find(list.showing.at(cell.get()));
            if (it != before.end()) {
                EXPECT_NEAR(list.StartOf(cell), it->second + step, 0.01);
            }
        }
        aligned = aligned || (hiddenBefore > 0 && list.view->numHeadHide() == 0);
        ASSERT_TRUE(list.Consistent());
    }
    EXPECT_TRUE(aligned);
    EXPECT_EQ(list.view->shownCells().front()->transform()->localPosition().y, -10);
    list.SetOffset(list.Offset() - 200);  // pulled on past the top
    Frames(240);                          // the elastic pull settles it
    auto visible = list.VisibleCells();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front().id, 0);
    EXPECT_NEAR(visible.front().start, 10, 0.05);
    EXPECT_NEAR(visible[1].start, 150, 0.05);  // item 0 came back 130 high
}

TEST_F(UITableViewTest, MovementIsElasticAtThePulledEndsAndFreeInBetween) {
    struct Case {
        const char* name;
        int count;
        float offset;  // set before the frame
        ScrollRect::MovementType expected;
    } cases[] = {
        {"at rest on the first item", 100, 0, ScrollRect::MovementType::Unrestricted},
        {"first item pulled down", 100, -30, ScrollRect::MovementType::Elastic},
        {"in the middle", 100, 2000, ScrollRect::MovementType::Unrestricted},
        {"shorter than the viewport", 3, 0, ScrollRect::MovementType::Elastic},
        {"no items", 0, 0, ScrollRect::MovementType::Elastic},
    };
    for (const auto& c : cases) {
        TableViewHarness list(canvas, true, c.count);
        list.view->Init();
        // Walk there a screen at a time, as a drag would.
        while (list.Offset() + 300 < c.offset) {
            list.SetOffset(list.Offset() + 300);
            player.Step(0);
        }
        list.SetOffset(c.offset);
        player.Step(0);
        EXPECT_EQ(list.view->movementType(), c.expected) << c.name;
    }

    // Pulled past the last item, the list springs back to rest at the foot padding.
    TableViewHarness list(canvas, true, 10);
    list.view->Init();
    player.Step(0);
    for (int i = 0; i < 3; ++i) {
        list.Drag(*events, 250);
        Frames(1);
    }
    Frames(240);
    ASSERT_TRUE(list.Consistent());
    auto visible = list.VisibleCells();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back().id, 9);
    EXPECT_NEAR(visible.back().start + 80, 390, 0.5);
}

TEST_F(UITableViewTest, ClearDestroysEveryCellAndInitStartsOver) {
    TableViewHarness list(canvas, true, 100);
    std::vector<std::shared_ptr<SceneObject>> made;
    list.view->SetOnCreateCellDelegate(UITableView::OnCreateCellDelegate::FromCallable(
        [&](std::shared_ptr<SceneObject> cell) { made.push_back(cell); }));
    list.view->Init();
    list.SetOffset(85);  // items 0 to 5 each show a part
    Frames(1);
    list.SetOffset(0);
    Frames(1);
    ASSERT_GT(made.size(), list.view->shownCells().size());
    EXPECT_EQ(list.view->unusedCellCount(), made.size() - list.view->shownCells().size());
    list.view->Clear();
    for (const auto& cell : made)
        EXPECT_TRUE(Object::IsNull(cell));
    EXPECT_FALSE(list.view->inited());
    EXPECT_EQ(list.view->unusedCellCount(), 0u);
    EXPECT_EQ(list.content->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(list.content->rect().size(), (Vector2{300, 400}));
    EXPECT_FALSE(Object::IsNull(list.cellTemplate));
    std::size_t before = made.size();
    list.view->Init();
    EXPECT_EQ(list.view->shownCells().size(), 5u);
    EXPECT_EQ(made.size(), before + 5);
}

// However far the content jumps in one frame, forward or back, by its
// position or its normalized position, the cells shown are exactly the items
// the viewport covers (Consistent), over items of many sizes.
TEST_F(UITableViewTest, JumpsOfAnySizeShowExactlyTheCoveredItems) {
    const float jumps[] = {0.5f, 1, 1.01f, 2, 10, 1000};
    for (bool vertical : {true, false}) {
        for (bool normalized : {false, true}) {
            for (float jump : jumps) {
                std::string name = std::string(vertical ? "vertical" : "horizontal") +
                                   (normalized ? ", normalized position" : ", position") +
                                   ", jumps of " + std::to_string(jump) + " viewports";
                SCOPED_TRACE(name);
                TableViewHarness list(canvas, vertical, 2000);
                for (int id = 0; id < 2000; ++id)
                    list.sizes[id] = 30 + static_cast<float>((id * 37) % 120);
                list.view->Init();
                auto range = [&] {
                    Vector2 size = list.content->rect().size();
                    return (vertical ? size.y : size.x) - TableViewHarness::kViewLength;
                };
                auto moveTo = [&](float offset) {
                    if (!normalized) {
                        list.SetOffset(offset);
                    } else if (vertical) {
                        list.view->SetVerticalNormalizedPosition(1 - offset / range());
                    } else {
                        list.view->SetHorizontalNormalizedPosition(offset / range());
                    }
                    player.Step(1.0f / 60);
                };
                float step = jump * TableViewHarness::kViewLength;
                float offset = 0;
                bool reachedEnd = false;
                for (int i = 0; i < 64 && !reachedEnd; ++i) {
                    offset = std::min(offset + step, range());
                    moveTo(offset);
                    ASSERT_TRUE(list.Consistent()) << "forward step " << i;
                    reachedEnd = list.view->numHeadHide() +
                                     static_cast<int>(list.view->shownCells().size()) ==
                                 2000;
                }
                if (jump >= 10) {
                    ASSERT_TRUE(reachedEnd);
                    auto& last = list.view->shownCells().back();
                    EXPECT_NEAR(list.StartOf(last) + list.LengthOf(last),
                                TableViewHarness::kViewLength - 10, 0.5);
                }
                bool reachedStart = false;
                for (int i = 0; i < 64 && !reachedStart; ++i) {
                    offset = std::max(list.Offset() - step, 0.0f);
                    moveTo(offset);
                    ASSERT_TRUE(list.Consistent()) << "backward step " << i;
                    reachedStart = list.view->numHeadHide() == 0;
                }
                if (jump >= 10) {
                    ASSERT_TRUE(reachedStart);
                    EXPECT_NEAR(list.StartOf(list.view->shownCells().front()), 10, 0.5);
                }
                EXPECT_EQ(list.unpairedHides, 0);
                EXPECT_LE(list.view->shownCells().size(), 14u);
            }
        }
    }
}

// 1,000 rows of 44 in a 600 high view moved to the end by steps just under,
// just over and twice the viewport all end on the last rows; a flick that
// overshoots the end leaves no blank part of the view once it settles.
TEST_F(UITableViewTest, StepsToTheEndShowTheLastRows) {
    for (float stepSize : {599.0f, 601.0f, 1200.0f}) {
        SCOPED_TRACE(stepSize);
        TableViewHarness list(canvas, true, 1000, 600, 44);
        list.view->SetPadding(0);
        list.view->SetHeadPadding(0);
        list.view->SetFootPadding(0);
        list.view->Init();
        while (list.Offset() < 43400) {
            list.SetOffset(std::min(list.Offset() + stepSize, 43400.0f));
            player.Step(1.0f / 60);
        }
        ASSERT_EQ(list.content->rect().height, 44000);
        ASSERT_FALSE(list.view->shownCells().empty());
        EXPECT_EQ(list.view->numHeadHide(), 986);
        EXPECT_EQ(list.view->numHeadHide() + static_cast<int>(list.view->shownCells().size()),
                  1000);
    }
    TableViewHarness flicked(canvas, true, 100);
    flicked.view->Init();
    flicked.SetOffset(8600);
    Frames(1);
    flicked.view->SetVelocity({0, 30000});  // well past the end within a frame
    Frames(600);
    ASSERT_TRUE(flicked.Consistent());
    auto visible = flicked.VisibleCells();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back().id, 99);
    EXPECT_NEAR(visible.back().start + 80, 390, 0.5);
}

// A script scrolls to any item, aligned at the top, centre or bottom of the
// view, with the padding around the item, and within the content's range.
TEST_F(UITableViewTest, ScrollToCellAlignsTheItem) {
    using Align = UITableView::ScrollAlignment;
    struct Case {
        const char* name;
        int index;
        Align alignment;
        float start;  // where the item then starts in the view
    } cases[] = {
        {"top", 50, Align::Top, 10},
        {"centre", 50, Align::Center, 160},
        {"bottom", 50, Align::Bottom, 310},
        {"the first at the bottom stays at the head padding", 0, Align::Bottom, 10},
        {"the last at the top stops at the end", 99, Align::Top, 310},
        {"past the end is the last", 500, Align::Bottom, 310},
    };
    for (bool vertical : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(vertical ? "vertical, " : "horizontal, ") + c.name);
            TableViewHarness list(canvas, vertical, 100);
            list.view->Init();
            list.view->ScrollToCell(c.index, c.alignment);
            ASSERT_TRUE(list.Consistent());
            int index = std::min(c.index, 99);
            std::shared_ptr<SceneObject> cell;
            for (const auto& shown : list.view->shownCells()) {
                if (list.showing.at(shown.get()) == index)
                    cell = shown;
            }
            ASSERT_TRUE(cell);
            EXPECT_NEAR(list.StartOf(cell), c.start, 0.01);
            Frames(30);  // nothing springs back
            EXPECT_NEAR(list.StartOf(cell), c.start, 0.01);
        }
    }
}

// Content size follows the items after each change, and the position is
// brought back into the content's range.
TEST_F(UITableViewTest, ContentFollowsTheItemsAndThePositionStaysInRange) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        TableViewHarness list(canvas, vertical, 12);
        list.view->Init();
        auto length = [&] {
            Vector2 size = list.content->rect().size();
            return vertical ? size.y : size.x;
        };
        EXPECT_EQ(length(), 1090);
        list.view->ScrollToCell(11, UITableView::ScrollAlignment::Bottom);
        EXPECT_EQ(list.Offset(), 690);
        for (int i = 0; i < 6; ++i) {
            list.ids.pop_back();
            list.view->RemoveAt(static_cast<std::int32_t>(list.ids.size()));
        }
        EXPECT_EQ(length(), 550);
        EXPECT_EQ(list.Offset(), 150);
        ASSERT_TRUE(list.Consistent());
        EXPECT_EQ(list.VisibleCells().back().id, 5);
        list.ids.push_back(list.nextId++);
        list.view->Insert(6);
        EXPECT_EQ(length(), 640);
        list.sizes[5] = 200;
        list.view->UpdateCellIdx(5);
        EXPECT_EQ(length(), 760);
        ASSERT_TRUE(list.Consistent());
        list.ids.resize(2);
        list.view->ResetTableView();
        EXPECT_EQ(length(), 400);  // never shorter than the viewport
        EXPECT_EQ(list.Offset(), 0);
        ASSERT_TRUE(list.Consistent());
    }
}
