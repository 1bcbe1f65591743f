/*
 * Runs layout and input widgets on a test canvas and checks the sizes, positions, colours and
 * callbacks they produce. Each test builds its objects with Node, adds and configures components,
 * then drives them by stepping the player, sending pointer events or changing a value directly.
 * Where a widget reads its settings on being enabled, its object is kept inactive or switched off
 * and on again, so that order of calls matters. Error messages go to a captured log, which some
 * tests compare as a whole, so an unexpected error fails them too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/UIFixture.h"
#include "ui/CopySize.h"
#include "ui/Custom_ContentSizeFilter.h"
#include "ui/DragImage.h"
#include "ui/DropImage.h"
#include "ui/SwitchTextColor.h"
#include "ui/TextOffsetButton.h"
#include "ui/UIToggleTransition.h"
#include "ui/UI_AutoCalculateBoundingBox.h"
#include "ui/UI_AutoCalculateBoundingBoxByChild.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;

namespace {

// Adds object building and a captured log to the UI fixture. The log is installed in SetUp, before
// a test creates its widgets, so errors raised while a component is being added are caught as
// well.
class LayoutWidgetsTest : public VornTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        log = CaptureLogSink::Install();
    }

    std::shared_ptr<SceneObject> Node(const std::string& name, Vector2 size,
                                      const std::shared_ptr<SceneObject>& parent = nullptr,
                                      bool active = true) {
        auto object = SceneObject::Create<RectTransform>(name);
        // The active state is set before parenting, so an object meant to be inactive never
        // becomes active under an active parent. Without a parent the object goes directly under
        // the canvas.
        object->SetActive(active);
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        // The size is set after parenting and is a sizeDelta, so it equals the rect's size only
        // while the anchors coincide.
        RectOf(object)->SetSizeDelta(size);
        return object;
    }
    static std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& o) {
        return std::static_pointer_cast<RectTransform>(o->transform());
    }

    std::shared_ptr<CaptureLogSink> log;
};

}  // namespace

TEST_F(LayoutWidgetsTest, BoxesGrowWithTheirChildrenAndReportUpwards) {
    auto outer = Node("outer", {300, 0});
    auto auto_ = outer->AddComponent<UI_AutoCalculateBoundingBox>();
    auto_->SetBottomAlign(true);
    auto_->SetStandardValue({0, 200});
    // Inactive until the lists, spacing and standard size are in place, so the child box is first
    // enabled with its full setup.
    auto inner = Node("inner", {300, 0}, outer, false);
    std::vector<std::shared_ptr<SceneObject>> rows;
    std::vector<std::weak_ptr<RectTransform>> listed;
    std::vector<std::weak_ptr<Custom_ContentSizeFilter>> watched;
    for (float height : {40.0f, 60.0f, 20.0f}) {
        auto row = Node("row", {300, height}, inner);
        // Each row is listed twice: its rect supplies a height, and its filter reports when that
        // rect changes. Both lists hold weak pointers, and the rows vector keeps the objects at
        // hand.
        listed.push_back(RectOf(row));
        watched.push_back(row->AddComponent<Custom_ContentSizeFilter>());
        rows.push_back(row);
    }
    auto box = inner->AddComponent<UI_AutoCalculateBoundingBoxByChild>();
    box->SetV_Boder(10);
    box->SetCellSpace(5);
    box->SetStandardValue({0, 100});
    box->SetNeedCalcRectList(listed);
    box->SetChangesRectList(watched);
    inner->SetActive(true);

    // A listed row that changes size makes the box recalculate and report.
    RectOf(rows[2])->SetSizeDelta({300, 21});
    // Going to 21 and back to 20 forces change callbacks yet ends at the original heights: 40 + 60
    // + 20 for the rows, two gaps of 5 and the border of 10 twice make 150, which is above the
    // standard 100.
    RectOf(rows[2])->SetSizeDelta({300, 20});
    EXPECT_FLOAT_EQ(RectOf(inner)->sizeDelta().y, 150);
    // The test never sets this link; the child box has found the outer one above it.
    EXPECT_EQ(box->ui_AutoCalculateBoundingBox(), auto_);
    ASSERT_EQ(auto_->cacheChildSize().count(inner->GetInstanceID()), 1u);
    EXPECT_FLOAT_EQ(auto_->cacheChildSize().at(inner->GetInstanceID()).y, 150);
    box->SetStandardValue({0, 200});
    box->Recalculate();
    // The content still needs only 150, so the standard height of 200 wins: it acts as a minimum.
    EXPECT_FLOAT_EQ(RectOf(inner)->sizeDelta().y, 200);

    // Reports of 100 and 150 with a standard height of 200: 250 high, moved up by 50.
    auto_->CalculateBoundingBox(inner->GetInstanceID(), {300, 100});
    // 4242 is just a second key that belongs to no object here. Reports are stored by id, so the
    // 100 above replaces what the inner box reported before, and the two add up to 250.
    auto_->CalculateBoundingBox(4242, {300, 150});
    EXPECT_FLOAT_EQ(RectOf(outer)->sizeDelta().y, 250);
    EXPECT_FLOAT_EQ(RectOf(outer)->anchoredPosition().y, 50);
    // 7 serves as a marker: a recalculation would move the box and overwrite it.
    RectOf(outer)->SetAnchoredPosition({0, 7});
    auto_->CalculateBoundingBox(4242, {300, 150});  // the same again: nothing happens
    EXPECT_FLOAT_EQ(RectOf(outer)->anchoredPosition().y, 7);

    // A destroyed child box withdraws its report and its callbacks.
    Object::DestroyImmediate(box);
    EXPECT_EQ(auto_->cacheChildSize().count(inner->GetInstanceID()), 0u);
    // The row and its filter are still alive; only the callback that the box had put on them must
    // be gone, or a later resize would call into a destroyed component.
    EXPECT_FALSE(watched[0].lock()->OnRectTransformDimensionsChangeAction());
}

TEST_F(LayoutWidgetsTest, ChatBoxesStopAtTheirWidestAndKeepTheirFitMode) {
    struct Row {
        const char* name;
        // A preferred width of 420 is cut to 350, while 300 is below the limit and is used as it
        // is.
        float preferred;
        float width;
    } rows[] = {{"wider than the box", 420, 350}, {"narrow enough", 300, 300}};
    for (const auto& row : rows) {
        auto bubble = Node("bubble", {10, 30});
        bubble->AddComponent<LayoutElement>()->SetPreferredWidth(row.preferred);
        auto filter = bubble->AddComponent<Custom_ContentSizeFilter>();
        filter->SetUseType(Custom_ContentSizeFilter::UseType::ChatBoxWidth);
        int changes = 0;
        filter->SetOnRectTransformDimensionsChangeAction(
            Vorn::Delegate<void()>::FromCallable([&] { ++changes; }));
        filter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
        player.Step(0.02f);
        player.Step(0.02f);
        EXPECT_FLOAT_EQ(RectOf(bubble)->sizeDelta().x, row.width) << row.name;
        // The fit mode must read the same after the width was capped, so the limit may not show up
        // as a lasting change of the caller's setting.
        EXPECT_EQ(filter->horizontalFit(), ContentSizeFitter::FitMode::PreferredSize) << row.name;
        EXPECT_GE(changes, 1) << row.name;
        // Idle, it stays as it is and reports nothing.
        changes = 0;
        for (int i = 0; i < 20; ++i)
            player.Step(0.02f);
        EXPECT_EQ(changes, 0) << row.name;
        EXPECT_FLOAT_EQ(RectOf(bubble)->sizeDelta().x, row.width) << row.name;
        // Destroyed while the counter is still in scope, since the callback refers to it.
        Object::DestroyImmediate(bubble);
    }
}

TEST_F(LayoutWidgetsTest, CityIconListsUseAtMostThreeColumnsAndGrowBy20) {
    struct Row {
        const char* name;
        int children;
        int columns;
        // Rows times the cell height of 100, plus 20. Five icons in three columns need two rows,
        // giving 220; two icons need one, giving 120.
        float height;
    } rows[] = {{"five icons", 5, 3, 2 * 100 + 20}, {"two icons", 2, 2, 100 + 20}};
    for (const auto& row : rows) {
        auto list = Node("cities", {400, 10});
        auto grid = list->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({100, 100});
        grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        for (int i = 0; i < row.children; ++i)
            Node("city", {100, 100}, list);
        // An inactive child must not count. In the second case it would otherwise make three icons
        // and so three columns instead of two.
        Node("hidden", {100, 100}, list, false);
        auto filter = list->AddComponent<Custom_ContentSizeFilter>();
        filter->SetUseType(Custom_ContentSizeFilter::UseType::CityIconList);
        filter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        player.Step(0.02f);
        player.Step(0.02f);
        EXPECT_EQ(grid->constraintCount(), row.columns) << row.name;
        EXPECT_FLOAT_EQ(RectOf(list)->sizeDelta().y, row.height) << row.name;
        EXPECT_EQ(filter->verticalFit(), ContentSizeFitter::FitMode::PreferredSize) << row.name;
        Object::DestroyImmediate(list);
    }
}

// A city icon list lays out and reports once per change; idle frames do no
// work and fire nothing, and a second change reports once more.
TEST_F(LayoutWidgetsTest, CityIconListIsQuietWhileIdle) {
    auto list = Node("cities", {400, 10});
    auto grid = list->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 100});
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    for (int i = 0; i < 5; ++i)
        Node("city", {100, 100}, list);
    auto filter = list->AddComponent<Custom_ContentSizeFilter>();
    filter->SetUseType(Custom_ContentSizeFilter::UseType::CityIconList);
    filter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    std::vector<float> heights;
    // Records the height at the moment of each callback, which shows both how often the filter
    // reports and whether the list had its final size by then.
    filter->SetOnRectTransformDimensionsChangeAction(Vorn::Delegate<void()>::FromCallable(
        [&] { heights.push_back(RectOf(list)->sizeDelta().y); }));
    player.Step(0.02f);
    ASSERT_FALSE(heights.empty());
    EXPECT_FLOAT_EQ(heights.back(), 2 * 100 + 20);
    heights.clear();
    for (int i = 0; i < 20; ++i)
        player.Step(0.02f);
    EXPECT_TRUE(heights.empty()) << heights.size() << " callbacks in 20 idle frames";
    EXPECT_FLOAT_EQ(RectOf(list)->sizeDelta().y, 2 * 100 + 20);
    Node("city", {100, 100}, list);
    Node("city", {100, 100}, list);
    for (int i = 0; i < 20; ++i)
        player.Step(0.02f);
    // Seven icons fill three rows, so the height is 320. Two icons added between frames give
    // exactly one report, and no intermediate height is seen.
    EXPECT_EQ(heights, (std::vector<float>{3 * 100 + 20}));
}

TEST_F(LayoutWidgetsTest, CopySizeGivesItsTargetTheFittedSizeWithAMargin) {
    auto bubble = Node("bubble", {0, 0});
    auto label = Node("label", {10, 10});
    auto text = label->AddComponent<Text>();
    text->SetText("Enemy troops sighted");
    auto fitter = label->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    label->AddComponent<CopySize>()->SetNeedCopyRectTransform(RectOf(bubble));
    player.Step(0.02f);
    // The width is the fitted width of the text plus 10. Only the horizontal fit is set, so the
    // label's height stays 10 and the target gets 10 + 11 = 21.
    EXPECT_FLOAT_EQ(RectOf(bubble)->sizeDelta().x, text->preferredWidth() + 10);
    EXPECT_FLOAT_EQ(RectOf(bubble)->sizeDelta().y, 10 + 11);
    Node("lonely", {10, 10})->AddComponent<CopySize>();
    // No frame is stepped after the component is added, so the error must come at once. Being the
    // only entry, it also shows that the label's CopySize raised none.
    EXPECT_EQ(log->Lines(LogType::Error),
              (std::vector<std::string>{"CopySize on 'lonely' needs a ContentSizeFitter on the "
                                        "same object; it copies nothing"}));
}

TEST_F(LayoutWidgetsTest, TextOffsetButtonSinksItsCaptionWhilePressed) {
    auto object = Node("button", {160, 60});
    object->AddComponent<Image>();
    auto caption = Node("caption", {160, 60}, object);
    RectOf(caption)->SetAnchoredPosition({0, 3});
    auto button = object->AddComponent<TextOffsetButton>();
    // Read straight after the component is added, so this is the button's own default.
    EXPECT_EQ(button->transition(), Selectable::Transition::SpriteSwap);
    Vector2 on{400, 300}, off{700, 100};
    // The rows form one sequence: each starts from the pointer and button state the previous one
    // left, so they cannot be reordered. The caption sinks by 14, from 3 to -11, and must return
    // to 3 rather than to 0.
    struct Row {
        const char* name;
        std::function<void()> act;
        Vector2 caption;
    } rows[] = {
        {"pressed", [&] { events->PointerDown(0, on); }, {0, -11}},
        {"slid off", [&] { events->PointerMove(0, off); }, {0, 3}},
        {"slid back while pressed", [&] { events->PointerMove(0, on); }, {0, -11}},
        {"released", [&] { events->PointerUp(0, on); }, {0, 3}},
        {"hovered without a press",
         [&] { events->PointerMove(0, off), events->PointerMove(0, on); },
         {0, 3}},
        {"pressed while not interactable",
         [&] {
             // The button stays non-interactable from here on, which is why this row comes last.
             button->SetInteractable(false);
             events->PointerDown(0, on);
         },
         {0, 3}},
    };
    for (const auto& row : rows) {
        row.act();
        EXPECT_EQ(RectOf(caption)->anchoredPosition(), row.caption) << row.name;
        // Only the caption may move; the button's own rect stays where it was.
        EXPECT_EQ(RectOf(object)->anchoredPosition(), (Vector2{0, 0})) << row.name;
    }
}

TEST_F(LayoutWidgetsTest, DragSourcesAndDropTargetsReportTheirSlots) {
    auto source = Node("source", {80, 80});
    RectOf(source)->SetAnchoredPosition({-200, 0});
    auto sourceImage = source->AddComponent<Image>();
    auto drag = source->AddComponent<DragImage>();
    drag->SetIndexID(3);
    drag->SetDragIcon(sourceImage);
    std::vector<int> begun, dropped;
    drag->BeginDragEvent().Add(Vorn::Delegate<void(std::int32_t)>::FromCallable(
        [&](std::int32_t i) { begun.push_back(i); }));

    auto target = Node("target", {80, 80});
    RectOf(target)->SetAnchoredPosition({200, 0});
    auto targetImage = target->AddComponent<Image>();
    targetImage->SetColor({0.2f, 0.3f, 0.4f, 1});
    auto drop = target->AddComponent<DropImage>();
    drop->SetIndexID(7);
    drop->SetContainerImage(targetImage);
    drop->DropEvent().Add(Vorn::Delegate<void(std::int32_t)>::FromCallable(
        [&](std::int32_t i) { dropped.push_back(i); }));
    // The component was enabled before it had a container image, so it has to be enabled again to
    // read the colour.
    target->SetActive(false);
    target->SetActive(true);  // takes the container's colour as its normal one
    EXPECT_EQ(drop->normalColor(), (Color{0.2f, 0.3f, 0.4f, 1}));

    // Screen points over the two objects: they are anchored 200 to the left and right of x = 400.
    Vector2 from{200, 300}, to{600, 300};
    events->PointerDown(0, from);
    // A press alone starts no drag; this move of 30 is far enough to begin one and report index 3.
    events->PointerMove(0, from + Vector2{30, 0});
    EXPECT_EQ(begun, (std::vector<int>{3}));
    auto icon = drag->m_DraggingIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->transform()->parent(), canvas->transform());
    // The icon follows the pointer and would otherwise be the first thing hit under it, so the
    // drop target would never be found.
    EXPECT_FALSE(icon->GetComponent<CanvasGroup>()->blocksRaycasts());
    EXPECT_EQ(DragImage::DragIcon(), sourceImage);
    events->PointerMove(0, to);
    EXPECT_NEAR(icon->transform()->position().x, 600, 1e-3);
    // The icon does not hide the target from the pointer.
    EXPECT_EQ(events->Raycast(to), target);
    events->PointerUp(0, to);
    EXPECT_FALSE(drag->m_DraggingIcon());
    EXPECT_TRUE(dropped.empty());  // no receiving image
    // The target has its normal colour again after the pointer is released, even though the drop
    // was not accepted.
    EXPECT_EQ(targetImage->color(), (Color{0.2f, 0.3f, 0.4f, 1}));

    drop->SetReceivingImage(targetImage);
    // The same gesture now succeeds and reports the target's index 7, not the source's 3. The
    // source's event has fired for both drags.
    events->Drag(from, to, 3);
    EXPECT_EQ(dropped, (std::vector<int>{7}));
    EXPECT_EQ(begun, (std::vector<int>{3, 3}));
    EXPECT_EQ(DragImage::FindInParents<Canvas>(source), canvas);
    // The search goes up through the parents and gives null when none of them has the component.
    EXPECT_EQ(DragImage::FindInParents<Toggle>(source), nullptr);
}

TEST_F(LayoutWidgetsTest, ToggleHelpersFollowTheToggle) {
    auto object = Node("tab", {100, 40});
    // Inactive while the helpers are wired up, so that enabling it later is the first time they
    // see the toggle, marker and colours together.
    object->SetActive(false);
    auto toggle = object->AddComponent<Toggle>();
    auto animator = object->AddComponent<Animator>();
    auto marker = Node("marker", {10, 10}, object);
    auto transition = object->AddComponent<UIToggleTransition>();
    transition->SetSelectedObj(marker);
    auto label = Node("label", {100, 40}, object)->AddComponent<Text>();
    label->SetColor({0.5f, 0.5f, 0.5f, 1});
    auto colours = label->sceneObject()->AddComponent<SwitchTextColor>();
    colours->SetToggle(toggle);
    colours->SetNormal({0.1f, 0.1f, 0.1f, 1});
    colours->SetActive({1, 0.8f, 0, 1});
    object->SetActive(true);
    // Enabled on: the transition shows the state at once, the colour waits for a change.
    EXPECT_EQ(animator->currentState(), "Pressed");
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(label->color(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The first real change of value: both helpers react to it, the label leaving its initial grey
    // for the normal colour.
    toggle->SetIsOn(false);
    EXPECT_EQ(animator->currentState(), "Normal");
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(label->color(), (Color{0.1f, 0.1f, 0.1f, 1}));
    transition->Init();  // again: still one listener
    toggle->SetIsOn(true);
    EXPECT_EQ(label->color(), (Color{1, 0.8f, 0, 1}));
    // One listener from each helper. A second Init that added another would make this 3.
    EXPECT_EQ(toggle->onValueChanged().Count(), 2u);

    Node("untied", {10, 10})->AddComponent<SwitchTextColor>();
    // The whole error list is compared, so the label that does have a toggle must not have logged
    // anything.
    EXPECT_EQ(
        log->Lines(LogType::Error),
        (std::vector<std::string>{"SwitchTextColor on 'untied' has no toggle; its colour stays"}));
}
