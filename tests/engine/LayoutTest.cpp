/*
 * Builds small trees of rects on the fixture's canvas, runs the layout and checks the positions
 * and sizes that come out. Before reading a rect that a group or fitter drives, the tests run the
 * layout with Canvas::ForceUpdateCanvases or a player Step. The last two tests change rects
 * directly and read them without such a call. TopLeftInParent turns positions into offsets from
 * the parent's top-left corner, in which the expected values are given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

class LayoutTest : public VornTest::UIFixture {
protected:
    std::shared_ptr<SceneObject> Rect(const std::string& name, Vector2 size,
                                      const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        RectOf(object)->SetSizeDelta(size);
        return object;
    }
    // The cast is unchecked, so `o` must have been created with a RectTransform as its transform.
    static std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& o) {
        return std::static_pointer_cast<RectTransform>(o->transform());
    }
    // Left and top edges of a child relative to its parent's top-left corner (y down).
    static Vector2 TopLeftInParent(const std::shared_ptr<SceneObject>& o) {
        auto rect = RectOf(o);
        auto parentRect = std::static_pointer_cast<RectTransform>(rect->parent())->rect();
        Vector3 local = rect->localPosition();
        Engine::Rect own = rect->rect();
        // localPosition is where the pivot lies in the parent, and rect() gives edges relative to
        // the pivot. With centred pivots, a 180 by 50 child at {0, 120} in a 200 by 300 parent
        // gives 0 - 90 + 100 = 10 and 150 - (120 + 25) = 5. Rotation and scale of the child are
        // not taken into account.
        return {local.x + own.xMin() - parentRect.xMin(),
                parentRect.yMax() - (local.y + own.yMax())};
    }
};

// Counts the size changes its rect reports.
class DimensionProbe : public UIBehaviour {
public:
    void OnRectTransformDimensionsChange() override { ++changes; }
    int changes = 0;
};

}  // namespace

TEST_F(LayoutTest, VerticalGroupSharesSurplusByFlexibleSize) {
    auto group = Rect("group", {200, 300});
    auto layout = group->AddComponent<VerticalLayoutGroup>();
    layout->SetPadding({10, 10, 5, 5});
    layout->SetSpacing(4);
    // Otherwise every child would take a share of the surplus; here only `c`, with flexible height
    // 1, may grow.
    layout->SetChildForceExpandHeight(false);
    auto a = Rect("a", {0, 0}, group);
    a->AddComponent<LayoutElement>()->SetPreferredHeight(50);
    auto b = Rect("b", {0, 0}, group);
    b->AddComponent<LayoutElement>()->SetPreferredHeight(30);
    b->GetComponent<LayoutElement>()->SetMinHeight(20);
    auto c = Rect("c", {0, 0}, group);
    c->AddComponent<LayoutElement>()->SetPreferredHeight(40);
    c->GetComponent<LayoutElement>()->SetFlexibleHeight(1);
    Canvas::ForceUpdateCanvases();

    struct Row {
        const char* name;
        std::shared_ptr<SceneObject> child;
        // Preferred heights 50 + 30 + 40, two gaps of 4 and 10 of padding make 138 of 300, so 162
        // are left for `c`: 40 + 162 = 202. Tops follow by adding height and gap: 5, then 5 + 50 +
        // 4 = 59, then 59 + 30 + 4 = 93.
        Vector2 topLeft;
        Vector2 size;
    } rows[] = {
        {"a: preferred", a, {10, 5}, {180, 50}},
        {"b: preferred", b, {10, 59}, {180, 30}},
        {"c: preferred plus all the surplus", c, {10, 93}, {180, 202}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TopLeftInParent(row.child), row.topLeft) << row.name;
        EXPECT_EQ(RectOf(row.child)->rect().size(), row.size) << row.name;
    }
    EXPECT_FLOAT_EQ(layout->minHeight(), 10 + 20 + 8);
    EXPECT_FLOAT_EQ(layout->preferredHeight(), 10 + 50 + 30 + 40 + 8);

    // Squeezed below the preferred sizes, children shrink toward their minimums.
    RectOf(group)->SetSizeDelta({200, 88});
    Canvas::ForceUpdateCanvases();
    // 88 lies halfway between the minimum 38 and the preferred 138, so each child gets half the
    // way from its minimum to its preferred height: 0 to 50 gives 25, 20 to 30 gives 25, 0 to 40
    // gives 20.
    EXPECT_FLOAT_EQ(RectOf(a)->rect().height, 25);
    EXPECT_FLOAT_EQ(RectOf(b)->rect().height, 25);
    EXPECT_FLOAT_EQ(RectOf(c)->rect().height, 20);
}

TEST_F(LayoutTest, HorizontalGroupWithoutControlAlignsFixedChildren) {
    auto group = Rect("group", {300, 100});
    auto layout = group->AddComponent<HorizontalLayoutGroup>();
    layout->SetChildControlWidth(false);
    layout->SetChildControlHeight(false);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);
    layout->SetSpacing(10);
    layout->SetChildAlignment(TextAnchor::MiddleCenter);
    auto a = Rect("a", {50, 20}, group);
    auto b = Rect("b", {70, 40}, group);
    auto ignored = Rect("ignored", {10, 10}, group);
    // Were this child counted, the content would be 150 wide and start at 75.
    ignored->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    RectOf(ignored)->SetAnchoredPosition({3, 4});
    Canvas::ForceUpdateCanvases();
    // 130 wide content centred in 300: starts at 85.
    EXPECT_EQ(TopLeftInParent(a), (Vector2{85, 40}));
    // 85 + 50 + 10 = 145 across. Down, each child is centred on its own: (100 - 40) / 2 = 30 here,
    // and 40 for the 20 high `a`.
    EXPECT_EQ(TopLeftInParent(b), (Vector2{145, 30}));
    EXPECT_EQ(RectOf(b)->rect().size(), (Vector2{70, 40}));
    EXPECT_EQ(RectOf(ignored)->anchoredPosition(), (Vector2{3, 4}));
    layout->SetReverseArrangement(true);
    Canvas::ForceUpdateCanvases();
    // Reversed, `b` comes first at 85 and `a` follows at 85 + 70 + 10 = 165.
    EXPECT_EQ(TopLeftInParent(b), (Vector2{85, 30}));
    EXPECT_EQ(TopLeftInParent(a), (Vector2{165, 40}));
}

TEST_F(LayoutTest, GridFillsFromItsStartCorner) {
    auto group = Rect("grid", {400, 200});
    auto grid = group->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({10, 10});
    // Five cells in three columns make two rows; with the spacing, columns start at 0, 110 and 220
    // and rows at 0 and 60.
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(3);
    std::vector<std::shared_ptr<SceneObject>> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(Rect("cell" + std::to_string(i), {1, 1}, group));

    using Corner = GridLayoutGroup::Corner;
    using Axis = GridLayoutGroup::Axis;
    struct Row {
        const char* name;
        Corner corner;
        Axis axis;
        int cell;
        // The start corner mirrors the order within the 320 by 110 block of cells, not within the
        // 400 wide group, so the first cell from the upper right is at 220 and not at 300. Along
        // the vertical axis a column takes two cells, which puts the fifth at the top of the third
        // column.
        Vector2 topLeft;
    } rows[] = {
        {"upper left, rows: first", Corner::UpperLeft, Axis::Horizontal, 0, {0, 0}},
        {"upper left, rows: fifth", Corner::UpperLeft, Axis::Horizontal, 4, {110, 60}},
        {"upper right, rows: first", Corner::UpperRight, Axis::Horizontal, 0, {220, 0}},
        {"lower left, rows: first", Corner::LowerLeft, Axis::Horizontal, 0, {0, 60}},
        {"lower right, rows: fifth", Corner::LowerRight, Axis::Horizontal, 4, {110, 0}},
        {"upper left, columns: second", Corner::UpperLeft, Axis::Vertical, 1, {0, 60}},
        {"upper left, columns: fifth", Corner::UpperLeft, Axis::Vertical, 4, {220, 0}},
    };
    for (const auto& row : rows) {
        grid->SetStartCorner(row.corner);
        grid->SetStartAxis(row.axis);
        Canvas::ForceUpdateCanvases();
        EXPECT_EQ(TopLeftInParent(cells[static_cast<std::size_t>(row.cell)]), row.topLeft)
            << row.name;
        EXPECT_EQ(RectOf(cells[static_cast<std::size_t>(row.cell)])->rect().size(),
                  (Vector2{100, 50}))
            << row.name;
    }
    EXPECT_FLOAT_EQ(grid->preferredWidth(), 320);
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 110);
}

TEST_F(LayoutTest, FitterFollowsChildrenAddedHiddenAndDestroyedEachFrame) {
    auto content = Rect("content", {100, 10});
    auto layout = content->AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(5);
    content->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    auto item = [&](const std::string& name) {
        auto object = Rect(name, {0, 0}, content);
        object->AddComponent<LayoutElement>()->SetPreferredHeight(40);
        return object;
    };
    auto a = item("a");
    auto b = item("b");
    auto c = item("c");
    player.Step(0.02f);
    // Three items of 40 and two gaps of 5. Hiding `b` takes away an item and its gap, leaving 85
    // and moving `c` up to 45.
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 130);
    b->SetActive(false);
    player.Step(0.02f);
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 85);
    EXPECT_EQ(TopLeftInParent(c), (Vector2{0, 45}));
    Object::DestroyImmediate(c);
    player.Step(0.02f);
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 40);
    auto loose = Rect("loose", {0, 0});
    loose->AddComponent<LayoutElement>()->SetPreferredHeight(10);
    // The element gets its height while under the canvas, so the move alone must make the content
    // fit again: 40 + 5 + 10 = 55.
    loose->transform()->SetParent(content->transform(), false);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 55);
}

TEST_F(LayoutTest, FitterSizesATextToItsPreferredSize) {
    auto label = Rect("label", {10, 10});
    auto text = label->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText("Hello layout");
    auto fitter = label->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Canvas::ForceUpdateCanvases();
    float width = RectOf(label)->rect().width;
    EXPECT_FLOAT_EQ(width, text->preferredWidth());
    // Shows that the match above is not one of two zero widths and that the starting width of 10
    // is gone.
    EXPECT_GT(width, 100);
    EXPECT_FLOAT_EQ(RectOf(label)->rect().height, text->preferredHeight());
    text->SetText("Hello layout, longer");
    Canvas::ForceUpdateCanvases();
    EXPECT_GT(RectOf(label)->rect().width, width);
}

TEST_F(LayoutTest, ElementsOfHigherPriorityWin) {
    auto group = Rect("group", {300, 100});
    auto layout = group->AddComponent<HorizontalLayoutGroup>();
    // Keeps the 300 wide group from stretching the label, whose width is then its preferred one.
    layout->SetChildForceExpandWidth(false);
    auto label = Rect("label", {0, 0}, group);
    auto text = label->AddComponent<Text>();
    text->SetText("Some words");
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(RectOf(label)->rect().width, text->preferredWidth());
    auto element = label->AddComponent<LayoutElement>();
    element->SetPreferredWidth(33);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(RectOf(label)->rect().width, 33);
    // Text and LayoutElement both give a preferred width for the same object. At its default
    // priority the element wins with 33; at -1 the text decides again.
    element->SetLayoutPriority(-1);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(RectOf(label)->rect().width, text->preferredWidth());
}

TEST_F(LayoutTest, StretchedChildrenHearOfSizeChangesOnly) {
    auto panel = Rect("panel", {200, 200});
    auto stretched = Rect("stretched", {0, 0}, panel);
    RectOf(stretched)->SetAnchorMin({0, 0});
    RectOf(stretched)->SetAnchorMax({1, 1});
    auto fixed = Rect("fixed", {20, 20}, panel);
    // The probes are added after the rects are set up, so only the changes below are counted.
    auto panelProbe = panel->AddComponent<DimensionProbe>();
    auto stretchedProbe = stretched->AddComponent<DimensionProbe>();
    auto fixedProbe = fixed->AddComponent<DimensionProbe>();
    RectOf(panel)->SetSizeDelta({300, 200});
    RectOf(panel)->SetSizeDelta({300, 200});
    RectOf(panel)->SetAnchoredPosition({50, 0});
    // Of the three calls only the first alters a size: the second repeats it and the third just
    // moves the panel. The stretched child follows the new width, the fixed one does not. No
    // layout run comes in between, so the setter itself must report.
    EXPECT_EQ(panelProbe->changes, 1);
    EXPECT_EQ(stretchedProbe->changes, 1);
    EXPECT_EQ(fixedProbe->changes, 0);
}

TEST_F(LayoutTest, RectsKeepTheirLayoutValuesAcrossANewParent) {
    // Built away from the canvas, as a prefab copy is, then placed under it.
    auto window = SceneObject::Create<RectTransform>("window");
    RectOf(window)->SetAnchorMin({0, 0});
    RectOf(window)->SetAnchorMax({1, 1});
    RectOf(window)->SetSizeDelta({0, 0});
    auto bar = SceneObject::Create<RectTransform>("bar");
    bar->transform()->SetParent(window->transform(), false);
    // Anchored along the top edge with the pivot at its top centre: as wide as the window, 50 high
    // and touching its top.
    RectOf(bar)->SetAnchorMin({0, 1});
    RectOf(bar)->SetAnchorMax({1, 1});
    RectOf(bar)->SetPivot({0.5f, 1});
    RectOf(bar)->SetSizeDelta({0, 50});
    RectOf(bar)->SetAnchoredPosition({0, 0});
    auto probe = bar->AddComponent<DimensionProbe>();

    // `false` keeps anchors, size delta and anchored position, so the window fills the 800 by 600
    // canvas and the bar takes its width from that in a single reported change.
    window->transform()->SetParent(canvas->transform(), false);
    EXPECT_EQ(RectOf(window)->rect().size(), (Vector2{800, 600}));
    EXPECT_EQ(RectOf(window)->anchoredPosition(), (Vector2{0, 0}));
    EXPECT_EQ(RectOf(bar)->rect().size(), (Vector2{800, 50}));
    EXPECT_EQ(TopLeftInParent(bar), (Vector2{0, 0}));
    EXPECT_EQ(probe->changes, 1);

    // Kept in place on screen instead, the rect keeps its world position.
    auto loose = Rect("loose", {40, 40});
    RectOf(loose)->SetAnchoredPosition({100, 50});
    Vector3 before = loose->transform()->position();
    // With `true` the world position is kept and the local values are worked out from it.
    loose->transform()->SetParent(window->transform(), true);
    EXPECT_EQ(loose->transform()->position(), before);
}
