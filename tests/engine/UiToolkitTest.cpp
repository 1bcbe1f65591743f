/*
 * Tests the UI through simulated pointer input and direct calls: rect layout, canvas scaling,
 * raycast order, event sequences, widget reactions and scrolling. Each test builds its elements
 * under the fixture's canvas, sends input through its event system or straight to a component, and
 * checks recorded events, counters or positions. Screen coordinates count from the lower left, and
 * an element at (0,0) has its centre at pixel (400,300), so the expected hits follow from an
 * element's offset and half its size. Pointer and widget state carries over between the steps of a
 * test, which makes their order matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/Quaternion.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

class UiTest : public VornTest::UIFixture {
protected:
    // A child rect at `position` (from the parent's centre) of `size`, with an image.
    std::shared_ptr<SceneObject> Element(const std::string& name, Vector2 position, Vector2 size,
                                         const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        // Without a parent the element goes directly under the canvas. Size and position are set
        // after parenting, because both are relative to the parent.
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        // The image gives the element something for a raycast to hit; the tests rely on this for
        // every element they click.
        object->AddComponent<Image>();
        return object;
    }

    std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& o) {
        return std::static_pointer_cast<RectTransform>(o->transform());
    }
};

}  // namespace

TEST_F(UiTest, RectLayoutFollowsAnchorsPivotAndParent) {
    auto panel = Element("panel", {0, 0}, {400, 200});
    auto stretched = Element("stretched", {0, 0}, {-20, -20}, panel);
    RectOf(stretched)->SetAnchorMin({0, 0});
    RectOf(stretched)->SetAnchorMax({1, 1});
    // With stretched anchors the size is the parent's plus the size delta: 400 - 20 by 200 - 20.
    EXPECT_EQ(RectOf(stretched)->rect().size(), (Vector2{380, 180}));
    auto corner = Element("corner", {10, -10}, {50, 50}, panel);
    RectOf(corner)->SetAnchorMin({0, 1});
    RectOf(corner)->SetAnchorMax({0, 1});
    RectOf(corner)->SetPivot({0, 1});
    // The position is set again once anchors and pivot are final, so the corners checked below
    // rest on this value alone.
    RectOf(corner)->SetAnchoredPosition({10, -10});
    // Index 1 is the top left corner: 200 + 10 = 210 across and 400 - 10 = 390 up.
    auto c = RectOf(corner)->GetWorldCorners();
    // Canvas centre is (400, 300); the panel spans 200..600 x 200..400.
    EXPECT_NEAR(c[1].x, 210, 1e-3);
    EXPECT_NEAR(c[1].y, 390, 1e-3);
    RectOf(panel)->SetSizeDelta({600, 300});  // children keep their anchored positions
    EXPECT_EQ(RectOf(stretched)->rect().size(), (Vector2{580, 280}));
    EXPECT_EQ(RectOf(corner)->anchoredPosition(), (Vector2{10, -10}));
    // At 600 wide the panel starts at x = 100, and the corner, still 10 from that edge, moves to
    // 110.
    EXPECT_NEAR(RectOf(corner)->GetWorldCorners()[1].x, 110, 1e-3);
    // Only the top right corner moves. The lower left stays at (10,-60) from the anchor, so the
    // size becomes 70 - 10 by -5 + 60.
    RectOf(corner)->SetOffsetMax({70, -5});
    EXPECT_EQ(RectOf(corner)->rect().size(), (Vector2{60, 55}));
}

TEST_F(UiTest, ScalerFitsTheReferenceResolution) {
    auto scaler = canvas->sceneObject()->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({400, 300});
    scaler->Apply();
    // The screen is 800x600, so both axes ask for a factor of 2 and the canvas measures 400x300 in
    // its own units.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    EXPECT_EQ(RectOf(canvas->sceneObject())->rect().size(), (Vector2{400, 300}));
}

TEST_F(UiTest, RaycastsRespectOrderMasksGroupsAndDisabledObjects) {
    auto back = Element("back", {0, 0}, {300, 300});
    auto front = Element("front", {0, 0}, {100, 100});
    auto masked = Element("maskedChild", {200, 0}, {100, 100}, back);  // outside its parent's mask
    back->AddComponent<RectMask2D>();
    EXPECT_EQ(events->Raycast({400, 300}), front);
    // The back element spans x 250 to 550 and the front one 350 to 450, so 520 lies on the back
    // alone.
    EXPECT_EQ(events->Raycast({520, 300}), back);
    EXPECT_EQ(events->Raycast({600, 300}), nullptr);  // masked away
    front->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    EXPECT_EQ(events->Raycast({400, 300}), back);
    // Each way of hiding the front element is undone before the next is tried, so that every
    // result has a single cause.
    front->GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);
    front->SetActive(false);
    EXPECT_EQ(events->Raycast({400, 300}), back);
    front->SetActive(true);
    front->GetComponent<Image>()->SetRaycastTarget(false);
    EXPECT_EQ(events->Raycast({400, 300}), back);
    auto overlay = SceneObject::Create<RectTransform>("overlay");
    auto overlayCanvas = overlay->AddComponent<Canvas>();
    overlayCanvas->SetSortingOrder(5);
    auto top = Element("top", {0, 0}, {50, 50}, overlay);
    // This canvas sorts at 5, so its element wins although the back element covers the same point.
    EXPECT_EQ(events->Raycast({400, 300}), top);
}

TEST_F(UiTest, OverlayCanvasesAreHitBeforeTheWorld) {
    auto button = Element("button", {0, 0}, {100, 100});
    // A map on the ground under a camera looking straight down, made after the
    // overlay and sorted above it: the overlay still comes first, as it is drawn on top.
    auto cameraObject = SceneObject::Create("camera");
    cameraObject->transform()->SetPosition({0, 10, 0});
    cameraObject->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    auto camera = cameraObject->AddComponent<Camera>();
    auto map = SceneObject::Create<RectTransform>("map");
    auto mapCanvas = map->AddComponent<Canvas>();
    mapCanvas->SetRenderMode(RenderMode::WorldSpace);
    mapCanvas->SetWorldCamera(camera);
    mapCanvas->SetSortingOrder(9);
    // A canvas made for the screen sits at its centre until it is placed in the world.
    RectOf(map)->SetPosition({0, 0, 0});
    // Turned by 90 degrees about x, the map lies flat on the ground and faces the camera's
    // downward view.
    RectOf(map)->SetRotation(Quaternion::Euler(90, 0, 0));
    RectOf(map)->SetSizeDelta({40, 40});
    auto tile = Element("tile", {0, 0}, {40, 40}, map);
    EXPECT_EQ(events->Raycast({400, 300}), button);
    // The button spans x 350 to 450, so at 200 no overlay element is hit and the ray goes on to
    // the map.
    EXPECT_EQ(events->Raycast({200, 300}), tile) << "the world where no UI is over it";
}

TEST_F(UiTest, PointerSequencesReachTheirHandlers) {
    auto target = Element("target", {0, 0}, {200, 200});
    auto trigger = target->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    auto record = [&](EventTriggerType type, const char* name) {
        // The callback keeps a reference to the shared list but its own copy of the name pointer,
        // since the name parameter is gone once record returns.
        trigger->AddListener(type, Vorn::Delegate<void(BaseEventData&)>::FromCallable(
                                       [&seen, name](BaseEventData&) { seen.push_back(name); }));
    };
    record(EventTriggerType::PointerEnter, "enter");
    record(EventTriggerType::PointerExit, "exit");
    record(EventTriggerType::PointerDown, "down");
    record(EventTriggerType::PointerUp, "up");
    record(EventTriggerType::PointerClick, "click");
    record(EventTriggerType::BeginDrag, "beginDrag");
    record(EventTriggerType::Drag, "drag");
    record(EventTriggerType::EndDrag, "endDrag");
    record(EventTriggerType::Drop, "drop");
    record(EventTriggerType::Scroll, "scroll");
    // The cases run in order on one pointer. Only the first expects "enter", because the pointer
    // is still inside the target when the next two begin.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"click",
         [&] {
             events->Click({400, 300});
         },
         {"enter", "down", "up", "click"}},
        {"drag inside",
         [&] {
             // The target spans x 300 to 500, so the drag ends inside it and the release also
             // counts as a click and a drop.
             events->Drag({400, 300}, {450, 300}, 2);
         },
         {"down", "beginDrag", "drag", "drag", "up", "click", "drop", "endDrag"}},
        {"press and leave",
         [&] {
             events->PointerDown(0, {400, 300});
             // The release at x = 700 is outside the target. The jump there still starts a drag,
             // but neither a click nor a drop reaches the target.
             events->PointerUp(0, {700, 300});
         },
         {"down", "exit", "beginDrag", "drag", "up", "endDrag"}},
        {"scroll",
         [&] {
             events->Scroll({400, 300}, {0, 1});
         },
         {"scroll"}},
    };
    for (auto& c : cases) {
        seen.clear();
        c.act();
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST_F(UiTest, WidgetsReactWhenInteractable) {
    auto buttonObject = Element("button", {-200, 0}, {100, 50});
    auto button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick().Add(Vorn::Delegate<void()>::FromCallable([&] { ++clicks; }));
    events->ClickOn(*buttonObject);
    // The group sits on the button's own object, and the second click must leave the counter at 1.
    buttonObject->AddComponent<CanvasGroup>()->SetInteractable(false);
    events->ClickOn(*buttonObject);
    EXPECT_EQ(clicks, 1);

    auto group = canvas->sceneObject()->AddComponent<ToggleGroup>();
    auto a = Element("a", {0, 100}, {50, 50})->AddComponent<Toggle>();
    auto b = Element("b", {0, -100}, {50, 50})->AddComponent<Toggle>();
    // Switched off before it joins the group, so the first click turns it on and the group has to
    // turn the other one off.
    b->SetIsOnWithoutNotify(false);
    a->SetGroup(group);
    b->SetGroup(group);
    events->ClickOn(*b->sceneObject());
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    events->ClickOn(*b->sceneObject());  // the group keeps one on
    EXPECT_TRUE(b->isOn());

    auto slider = Element("slider", {200, 0}, {200, 20})->AddComponent<Slider>();
    std::vector<float> values;
    slider->onValueChanged().Add(
        Vorn::Delegate<void(float)>::FromCallable([&](float v) { values.push_back(v); }));
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    events->Click({600, 300});  // middle
    // The slider spans x 500 to 700, so the click gives 5 and the drag ends at 10. Pressing at 600
    // again leaves the value at 5, and an unchanged value is not reported.
    events->Drag({600, 300}, {700, 300}, 1);
    EXPECT_EQ(values, (std::vector<float>{5, 10}));
}

// A button's own click (no raycast) follows the state of its object, its
// parents and the groups above it at the moment of the click, whatever
// happened to them after earlier clicks.
TEST_F(UiTest, ButtonClicksFollowTheStateAboveThem) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and work only on
        // the objects passed in.
        void (*change)(SceneObject& panel, SceneObject& button, SceneObject& lockedPanel);
        int clicks;  // after the change
    };
    const Case cases[] = {
        {"unchanged", [](SceneObject&, SceneObject&, SceneObject&) {}, 1},
        {"group above made non-interactable",
         [](SceneObject& panel, SceneObject&, SceneObject&) {
             panel.GetComponent<CanvasGroup>()->SetInteractable(false);
         },
         0},
        {"group ignoring parents under a locked one",
         [](SceneObject& panel, SceneObject& button, SceneObject&) {
             panel.GetComponent<CanvasGroup>()->SetInteractable(false);
             auto own = button.AddComponent<CanvasGroup>();
             // With its own group ignoring those above, the locked panel no longer counts and the
             // click goes through.
             own->SetIgnoreParentGroups(true);
         },
         1},
        {"parent deactivated",
         [](SceneObject& panel, SceneObject&, SceneObject&) { panel.SetActive(false); }, 0},
        {"reparented under a non-interactable group",
         [](SceneObject&, SceneObject& button, SceneObject& lockedPanel) {
             button.transform()->SetParent(lockedPanel.transform(), false);
         },
         0},
        {"button's object destroyed",
         [](SceneObject&, SceneObject& button, SceneObject&) {
             // DestroyImmediate takes a shared pointer, which is obtained here from the reference.
             Object::DestroyImmediate(button.shared_from_this());
         },
         0},
        {"button disabled",
         [](SceneObject&, SceneObject& button, SceneObject&) {
             button.GetComponent<Button>()->SetEnabled(false);
         },
         0},
    };
    for (const Case& c : cases) {
        auto panel = Element("panel", {0, 0}, {400, 400});
        panel->AddComponent<CanvasGroup>();
        auto lockedPanel = Element("locked", {0, 0}, {400, 400});
        lockedPanel->AddComponent<CanvasGroup>()->SetInteractable(false);
        auto buttonObject = Element("button", {0, 0}, {100, 50}, panel);
        // This pointer keeps the component alive after its object is destroyed, so that the later
        // click can still be called on it.
        std::shared_ptr<Button> button = buttonObject->AddComponent<Button>();
        int clicks = 0;
        button->onClick().Add(Vorn::Delegate<void()>::FromCallable([&] { ++clicks; }));
        PointerEventData click;
        button->OnPointerClick(click);
        // The first click must work before anything changes; otherwise an expected 0 would prove
        // nothing.
        ASSERT_EQ(clicks, 1) << c.name;
        c.change(*panel, *buttonObject, *lockedPanel);
        // Drops the test's own hold on the object, so that in the destroyed case it does not keep
        // it alive.
        buttonObject.reset();
        Frames(1);  // a destroyed object is let go of
        button->OnPointerClick(click);
        EXPECT_EQ(clicks, 1 + c.clicks) << c.name;
        // Both panels go before the next case. In the reparented case the button is under the
        // locked panel and goes with that one.
        Object::DestroyImmediate(panel);
        Object::DestroyImmediate(lockedPanel);
    }
}

namespace {

// A 200x200 vertical list viewport at the screen centre with 1000 units of content
// anchored at its top.
struct ListFixture {
    std::shared_ptr<ScrollRect> scroll;
    std::shared_ptr<RectTransform> content;
};

ListFixture MakeList(const std::shared_ptr<Canvas>& canvas) {
    auto view = SceneObject::Create<RectTransform>("view");
    view->transform()->SetParent(canvas->transform(), false);
    auto viewRect = std::static_pointer_cast<RectTransform>(view->transform());
    viewRect->SetSizeDelta({200, 200});
    viewRect->SetAnchoredPosition({0, 0});
    // The content has no image of its own, so this one makes the list reachable by the pointer.
    view->AddComponent<Image>();
    auto contentObject = SceneObject::Create<RectTransform>("content");
    contentObject->transform()->SetParent(view->transform(), false);
    auto content = std::static_pointer_cast<RectTransform>(contentObject->transform());
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    // With 1000 units in a viewport of 200, the scroll range is 800: an anchored y of 0 is the top
    // of the list and 800 the bottom.
    content->SetSizeDelta({0, 1000});
    content->SetAnchoredPosition({0, 0});
    auto scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    return {scroll, content};
}

}  // namespace

TEST_F(UiTest, ScrollRectDragsFlicksAndSpringsBack) {
    auto list = MakeList(canvas);
    EXPECT_NEAR(list.scroll->verticalNormalizedPosition(), 1, 1e-4);  // at the top
    ASSERT_EQ(events->Raycast({400, 300}), list.scroll->sceneObject());
    // The drag starts at the first move past the threshold (25 of the 100 pixels).
    events->Drag({400, 300}, {400, 400}, 4);
    EXPECT_NEAR(list.content->anchoredPosition().y, 75, 1e-3);
    EXPECT_NEAR(list.scroll->verticalNormalizedPosition(), 1 - 75.0f / 800, 1e-4);

    // Dragging past the top stretches less than the pointer moves, then springs back.
    events->Drag({400, 300}, {400, 100}, 4);
    float stretched = list.content->anchoredPosition().y;
    EXPECT_LT(stretched, 0);
    EXPECT_GT(stretched, -100);
    // Two seconds in steps of a sixtieth; the spring moves the content only as the player steps.
    for (int i = 0; i < 120; ++i)
        player.Step(1.0f / 60);
    EXPECT_NEAR(list.content->anchoredPosition().y, 0, 0.5);

    // A flick keeps moving after release and slows to rest.
    events->PointerDown(0, {400, 200});
    for (int i = 1; i <= 5; ++i) {
        // Each move is followed by a step, so the speed is measured over real frame time: 20
        // pixels per sixtieth is 1200 per second.
        events->PointerMove(0, {400, 200 + 20.0f * i});
        player.Step(1.0f / 60);
    }
    events->PointerUp(0, {400, 300});
    // The position at release is the baseline for the glide, which must add more than 50 and then
    // stop completely within ten seconds.
    float released = list.content->anchoredPosition().y;
    EXPECT_GT(list.scroll->velocity().y, 100);
    for (int i = 0; i < 600; ++i)
        player.Step(1.0f / 60);
    EXPECT_GT(list.content->anchoredPosition().y, released + 50);
    EXPECT_EQ(list.scroll->velocity().y, 0);
    EXPECT_LE(list.content->anchoredPosition().y, 800.5f);  // never past the bottom once at rest
    list.scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(list.content->anchoredPosition().y, 800, 1e-3);
}
