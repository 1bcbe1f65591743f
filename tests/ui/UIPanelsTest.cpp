/*
 * Tests the smaller UI components: the panel that blocks or passes clicks beside a window, the
 * object and sprite lists indexed by name, and the toggle with two captions. The fixture installs
 * an event handler that notes the id and sender of each event, and simulated clicks drive the
 * widgets. In the panel tests, BlockUI places the panel next to its target and sets how it treats
 * events, and the clicks that follow show who receives them. The list tests fill an inactive
 * component first and then activate it, because waking builds the index.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/UIFixture.h"
#include "ui/UIBlockPanel.h"
#include "ui/UIEventSink.h"
#include "ui/UIObjectList.h"
#include "ui/UISpriteList.h"
#include "ui/VornUIToggle.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;

namespace {

class UIPanelsTest : public VornTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        UIEventSink::SetHandler(UIEventSink::Handler::FromCallable(
            [this](const std::string& id, const std::shared_ptr<Object>& sender,
                   const std::any& param, const std::any& tag) {
                // The two lists grow together, so the entries at one index belong to the same
                // event.
                ids.push_back(id);
                senders.push_back(sender);
                // Checked on each event during a test: nothing sent here may carry a param or a
                // tag.
                EXPECT_FALSE(param.has_value());
                EXPECT_FALSE(tag.has_value());
            }));
    }
    void TearDown() override {
        // The handler captures this fixture, so it goes before the scene is taken down.
        UIEventSink::SetHandler({});
        UIFixture::TearDown();
    }

    // Without a parent the element hangs on the canvas itself; the panel tests use that to start a
    // panel outside the layer of its window.
    std::shared_ptr<SceneObject> Element(const std::string& name, Vector2 position, Vector2 size,
                                         const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        object->AddComponent<Image>();
        return object;
    }

    std::vector<std::string> ids;
    std::vector<std::shared_ptr<Object>> senders;
};

}  // namespace

TEST_F(UIPanelsTest, BlockPanelSitsUnderItsWindowAndReportsOutsideClicks) {
    auto layer = Element("layer", {0, 0}, {800, 600});
    // Spans -350 to -250 across while the window spans -50 to 250, so a click on this button is
    // always outside the window.
    auto behind = Element("behind", {-300, 0}, {100, 100}, layer)->AddComponent<Button>();
    int behindClicks = 0;
    behind->onClick().Add(Vorn::Delegate<void()>::FromCallable([&] { ++behindClicks; }));
    auto windowObject = Element("window", {100, 0}, {300, 300}, layer);
    // Windows draw on canvases of their own, sorted above their block panel.
    auto windowCanvas = windowObject->AddComponent<Canvas>();
    windowCanvas->SetOverrideSorting(true);
    windowCanvas->SetSortingOrder(50);
    auto panelObject = Element("panel", {0, 0}, {0, 0});
    auto panelRect = std::static_pointer_cast<RectTransform>(panelObject->transform());
    // Stretched anchors with a size of zero make the panel as large as its parent, so it covers
    // the whole layer once BlockUI has moved it there.
    panelRect->SetAnchorMin({0, 0});
    panelRect->SetAnchorMax({1, 1});
    auto panel = panelObject->AddComponent<UIBlockPanel>();
    panel->SetImage(panelObject->GetComponent<Image>());
    // Switched off so that the check below can tell that BlockUI turns it on.
    panelObject->GetComponent<Image>()->SetEnabled(false);

    // The test adds no Canvas or GraphicRaycaster to the panel itself, so the checks below also
    // show that both are there after the call.
    panel->BlockUI(windowObject->transform(), UIBlockPanel::GetEventID("Bag"), true, true, 40);
    EXPECT_EQ(panelObject->transform()->parent(), layer->transform());
    EXPECT_EQ(panelObject->transform()->GetSiblingIndex(),
              windowObject->transform()->GetSiblingIndex() - 1);
    EXPECT_TRUE(panelObject->GetComponent<Image>()->enabled());
    EXPECT_EQ(panelObject->GetComponent<Canvas>()->sortingOrder(), 40);
    EXPECT_TRUE(panelObject->GetComponent<Canvas>()->overrideSorting());
    EXPECT_NE(panelObject->GetComponent<GraphicRaycaster>(), nullptr);

    struct Row {
        const char* name;
        bool blockEvent;
        bool outsideEvent;
        std::vector<std::string> ids;
        int behindClicks;
    } rows[] = {
        {"blocking, reporting", true, true, {"UI_EVENT_Bag_blockingPanel_onclick"}, 0},
        {"passing on, reporting", false, true, {"UI_EVENT_Bag_blockingPanel_onclick"}, 1},
        {"passing on, silent", false, false, {}, 1},
        {"blocking, silent", true, false, {}, 0},
    };
    // Uses the same panel for all rows, so each call has to replace the flags of the one before.
    // The number of canvases is checked after the loop, since repeated calls must not add another.
    for (const auto& row : rows) {
        panel->BlockUI(windowObject->transform(), UIBlockPanel::GetEventID("Bag"), row.blockEvent,
                       row.outsideEvent, 41);
        ids.clear();
        senders.clear();
        behindClicks = 0;
        events->ClickOn(*behind->sceneObject());
        EXPECT_EQ(ids, row.ids) << row.name;
        // The sender is the panel and not the window it belongs to. The silent rows have no sender
        // to compare.
        if (!senders.empty()) {
            EXPECT_EQ(senders[0], panel) << row.name;
        }
        EXPECT_EQ(behindClicks, row.behindClicks) << row.name;
        // The window itself lies above the panel and takes no part.
        ids.clear();
        events->ClickOn(*windowObject);
        EXPECT_TRUE(ids.empty()) << row.name;
    }
    EXPECT_EQ(panelObject->GetComponents<Canvas>().size(), 1u);
    EXPECT_EQ(panelObject->GetComponent<Canvas>()->sortingOrder(), 41);
    EXPECT_EQ(UIBlockPanel::_GetEventID("Bag"), "UI_EVENT_UI_EVENT_Bag_blockingPanel_onclick");
    // Without a target nothing changes.
    panel->BlockUI(nullptr, "other", true, true, 1);
    EXPECT_EQ(panel->eventId(), "UI_EVENT_Bag_blockingPanel_onclick");
}

// Wherever the panel was, it ends right before its target.
TEST_F(UIPanelsTest, BlockPanelEndsRightBeforeItsTarget) {
    // Taking the panel out of the sibling list can shift the target. In "a, panel, b, window" the
    // window is at 3 but moves to 2 once the panel has left, so the panel belongs at 2; index 3
    // would put it behind the window. When the panel comes from behind the target or from another
    // parent, nothing shifts.
    struct Row {
        const char* name;
        std::vector<std::string> before;  // the siblings; "panel" may be among them
        std::vector<std::string> after;
    } rows[] = {
        {"from another parent", {"a", "b", "window"}, {"a", "b", "panel", "window"}},
        {"among the siblings before the target",
         {"a", "panel", "b", "window"},
         {"a", "b", "panel", "window"}},
        {"among the siblings after the target",
         {"a", "window", "b", "panel"},
         {"a", "panel", "window", "b"}},
        {"already right before", {"panel", "window"}, {"panel", "window"}},
        {"first target", {"window", "a", "panel"}, {"panel", "window", "a"}},
    };
    for (const auto& row : rows) {
        auto layer = Element("layer", {0, 0}, {800, 600});
        std::shared_ptr<SceneObject> window, panelObject;
        for (const auto& name : row.before) {
            auto object = Element(name, {0, 0}, {10, 10}, layer);
            if (name == "window")
                window = object;
            if (name == "panel")
                panelObject = object;
        }
        // A row that does not list the panel gets one on the canvas, outside the layer, which is
        // the case of another parent.
        if (!panelObject)
            panelObject = Element("panel", {0, 0}, {10, 10});
        auto panel = panelObject->AddComponent<UIBlockPanel>();
        panel->BlockUI(window->transform(), UIBlockPanel::GetEventID("Bag"), true, true, 40);
        std::vector<std::string> order;
        for (const auto& child : layer->transform()->children())
            order.push_back(child->sceneObject()->name());
        EXPECT_EQ(order, row.after) << row.name;
        // Destroying the layer also destroys a panel that was moved into it. The shared pointer is
        // still set then, so IsNull has to tell whether the object is alive before it is destroyed
        // on its own.
        Object::DestroyImmediate(layer);
        if (!Object::IsNull(panelObject))
            Object::DestroyImmediate(panelObject);
    }
}

namespace {

// Stands behind the panel and notes the raw presses, which a Button would show only as a finished
// click.
struct PressRecorder : Behaviour, IPointerDownHandler, IPointerUpHandler {
    std::vector<std::string> presses;
    void OnPointerDown(PointerEventData&) override { presses.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { presses.push_back("up"); }
    std::string TypeName() const override { return "PressRecorder"; }
};

}  // namespace

// A panel that passes events on hands pointer-down and pointer-up to what
// lies under it; a blocking one hands on nothing.
TEST_F(UIPanelsTest, BlockPanelPassesPointerDownAndUp) {
    auto layer = Element("layer", {0, 0}, {800, 600});
    auto behind = Element("behind", {-300, 0}, {100, 100}, layer);
    auto recorder = behind->AddComponent<PressRecorder>();
    auto windowObject = Element("window", {100, 0}, {300, 300}, layer);
    auto panelObject = Element("panel", {0, 0}, {0, 0});
    auto panelRect = std::static_pointer_cast<RectTransform>(panelObject->transform());
    panelRect->SetAnchorMin({0, 0});
    panelRect->SetAnchorMax({1, 1});
    auto panel = panelObject->AddComponent<UIBlockPanel>();
    // Passing on comes first and blocking second on the same panel, so the second round also shows
    // that the earlier setting does not linger. Reporting is off in both.
    for (bool block : {false, true}) {
        panel->BlockUI(windowObject->transform(), UIBlockPanel::GetEventID("Bag"), block, false,
                       40);
        recorder->presses.clear();
        events->ClickOn(*behind);
        std::vector<std::string> expected;
        if (!block)
            expected = {"down", "up"};
        EXPECT_EQ(recorder->presses, expected) << (block ? "blocking" : "passing on");
    }
}

TEST_F(UIPanelsTest, ObjectListIndexesByNameTheLaterEntryWinning) {
    auto holder = SceneObject::Create("holder");
    // Kept inactive so that the list is filled before the component wakes.
    holder->SetActive(false);
    auto list = holder->AddComponent<UIObjectList>();
    auto a = SceneObject::Create("a"), b = SceneObject::Create("b");
    // The name "first" appears twice, with a and then with b, so three entries make two names and
    // the lookup gives b.
    list->SetList({{"first", a}, {"second", b}, {"first", b}});
    holder->SetActive(true);
    EXPECT_EQ(list->GetObject("first"), b);
    EXPECT_EQ(list->GetObject("second"), b);
    EXPECT_EQ(list->GetObject("missing"), nullptr);
    EXPECT_EQ(list->elementsDict().size(), 2u);
}

TEST_F(UIPanelsTest, SpriteListIndexesByNameTheLaterEntryWinning) {
    auto texture = std::make_shared<Texture2D>(8, 8);
    // Both sprites are cut from one texture, so the lookups below must compare the sprite objects
    // and not their picture.
    auto gem = Sprite::Create(texture, {0, 0, 4, 4}, {0.5f, 0.5f});
    auto coin = Sprite::Create(texture, {4, 0, 4, 4}, {0.5f, 0.5f});
    auto holder = SceneObject::Create("holder");
    holder->SetActive(false);
    auto list = holder->AddComponent<UISpriteList>();
    // Four entries give three names. "empty" keeps its place in the index although its sprite is
    // null, so only the size tells it from a name that was never listed; GetSprite returns null
    // for both.
    list->SetList({{"gem", gem}, {"coin", coin}, {"gem", coin}, {"empty", nullptr}});
    EXPECT_EQ(list->GetSprite("gem"), nullptr);  // indexed when it wakes
    holder->SetActive(true);
    EXPECT_EQ(list->GetSprite("gem"), coin);
    EXPECT_EQ(list->GetSprite("coin"), coin);
    EXPECT_EQ(list->GetSprite("empty"), nullptr);
    EXPECT_EQ(list->GetSprite("missing"), nullptr);
    EXPECT_EQ(list->elementsDict().size(), 3u);
}

TEST_F(UIPanelsTest, TwoCaptionToggleShowsOneCaptionAndNoSelectionHighlight) {
    auto object = Element("tab", {0, 0}, {100, 40});
    auto toggle = object->AddComponent<VornUIToggle>();
    auto normal = Element("normal", {0, 0}, {100, 40}, object)->AddComponent<Text>();
    auto highlight = Element("highlight", {0, 0}, {100, 40}, object)->AddComponent<Text>();
    toggle->SetNormalText(normal);
    toggle->SetHigelightText(highlight);
    // The captions change through this listener, so it has to be attached before the first change
    // of value below.
    toggle->onValueChanged().Add(
        Vorn::Delegate<void(bool)>(toggle.get(), &VornUIToggle::OnValueChangedForText));
    toggle->SetIsOn(false);
    EXPECT_TRUE(normal->sceneObject()->activeSelf());
    EXPECT_FALSE(highlight->sceneObject()->activeSelf());
    events->ClickOn(*object);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(normal->sceneObject()->activeSelf());
    EXPECT_TRUE(highlight->sceneObject()->activeSelf());
    // Selects the tab outright and then lets the pointer go over its centre. Even as the selected
    // object, the toggle must not report the Selected state.
    events->SetSelectedGameObject(object);
    events->PointerUp(0, {400, 300});
    EXPECT_NE(toggle->currentSelectionState(), Selectable::SelectionState::Selected);
}
