/*
 * Builds UI windows from prefab JSON and small hand-made object trees, then drives them with
 * simulated pointer input and setters to see how the components react. The fixture parses a
 * prefab, instantiates it under the test canvas and records event ids and log lines, which the
 * tests compare with exact lists. UIFacade is at the centre: it resolves named elements to
 * components, wires them to ids such as UI_EVENT_Shop_btnBuy_Default and copies them on request.
 * Separator lines, nested templates and drop targets are set up while inactive or switched off and
 * on, because activation is what starts their work.
 */
#include <gtest/gtest.h>

#include <functional>

#include <any>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Prefab.h"
#include "engine/content/SceneSerializer.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "support/UIFixture.h"
#include "ui/DragImage.h"
#include "ui/DropImage.h"
#include "ui/NestTemplate.h"
#include "ui/UIComponentTypes.h"
#include "ui/UIEventSink.h"
#include "ui/UIFacade.h"
#include "ui/UISeparateLineSort.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;

namespace {

// A shop window with a button, a slider and a title as elements; one element
// names an object the window lacks, one component type does not exist and one
// field has a value of the wrong kind.
const char SHOP[] = R"({
  "name": "Shop",
  "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [800, 600]}},
    {"type": "UIFacade", "fields": {
      "uiName": "Shop", "moduleName": "shop", "windowLayer": "TopLayer0", "blurBackground": true,
      "lineTags": ["top", "bottom"], "lineAnchors": [1, 2],
      "uiElements": [
        {"type": "BUTTON", "name": "btnBuy", "reference": {"ref": "btnBuy", "component": "Button"}, "eventType": "Default"},
        {"type": "SLIDER", "name": "amount", "reference": {"ref": "amount", "component": "Slider"}, "eventType": "Default"},
        {"type": "TEXT", "name": "title", "reference": {"ref": "title", "component": "Text"}},
        {"type": "BUTTON", "name": "ghost", "reference": {"ref": "missing"}, "eventType": "Default"},
        {"type": "DROPDOWN", "name": "sort", "reference": {"ref": "sort", "component": "Dropdown"}, "eventType": "Default", "colour": 3}
      ]}},
    {"type": "NoSuchComponent"}
  ],
  "children": [
    {"name": "btnBuy", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [-200, 0], "sizeDelta": [120, 40]}},
      {"type": "Image", "fields": {"color": [0.2, 0.6, 0.3]}},
      {"type": "Button"}]},
    {"name": "amount", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [100, 0], "sizeDelta": [200, 20]}},
      {"type": "Image"},
      {"type": "Slider", "fields": {"maxValue": "ten", "wholeNumbers": false}}]},
    {"name": "sort", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -150], "sizeDelta": [160, 30]}},
      {"type": "Image"},
      {"type": "Dropdown", "fields": {"options": [{"text": "Price"}, {"text": "Name"}], "value": 1}}]},
    {"name": "title", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 40]}},
      {"type": "Text", "fields": {"text": "Shop", "fontSize": 24, "alignment": "MiddleCenter"}}]}
  ]
})";

// Adds two recorders to the UI fixture: the ids that reach the event sink and the captured log.
// Tests that do earlier work on the window clear the recorder just before the step they judge,
// because entries stay until then.
class WindowPrefabTest : public VornTest::UIFixture {
protected:
    // The base fixture comes first because it provides the canvas and event system the tests use.
    // Component types are registered before a prefab is loaded, since the parser looks components
    // up by type name and reports an unknown one as an error.
    void SetUp() override {
        UIFixture::SetUp();
        RegisterUIComponentTypes();
        // The handler belongs to the sink and not to the fixture, and this lambda captures the
        // fixture, so TearDown has to remove it before the fixture goes away. Sender and arguments
        // are dropped; the id alone names window, element and event type.
        UIEventSink::SetHandler(UIEventSink::Handler::FromCallable(
            [this](const std::string& id, const std::shared_ptr<Object>&, const std::any&,
                   const std::any&) { ids.push_back(id); }));
        // Installed before a test loads its prefab, so the messages from parsing are captured too.
        log = CaptureLogSink::Install();
    }
    // The handler is cleared before the base class is torn down, so an event sent during that
    // teardown no longer reaches ids.
    void TearDown() override {
        UIEventSink::SetHandler({});
        UIFixture::TearDown();
    }

    // Parses the JSON into a prefab and instantiates it below the canvas. The text in what goes
    // into the parse context and becomes the prefix of the parser's messages, as in
    // "shop.prefab.json: (root): ...". Mistakes in the JSON are logged while the rest still loads,
    // so getting a window back does not mean the text had no errors.
    std::shared_ptr<SceneObject> Load(const char* json, const std::string& what) {
        SceneSerializer::Context context;
        context.what = what;
        auto prefab = std::make_shared<Prefab>(SceneSerializer::ParsePrefab(json, context));
        return Object::Instantiate(prefab, canvas->transform());
    }

    // Ids in the order they were sent, with repeats kept, so an element that is wired twice shows
    // up as a doubled entry.
    std::vector<std::string> ids;
    // Read back by log type, so errors and warnings are compared as separate lists and their order
    // relative to each other is not checked.
    std::shared_ptr<CaptureLogSink> log;
};

}  // namespace

// Each mistake in SHOP may cost no more than the part it stands in: the unknown component, the one
// slider field, the one reference. The test first pins down the messages, then uses the remaining
// elements to show that they are wired.
TEST_F(WindowPrefabTest, AWindowLoadsWiresItsElementsAndNamesWhatIsWrong) {
    auto window = Load(SHOP, "shop.prefab.json");
    // The first two messages carry the file name from the parse context. The third starts with
    // "Shop" instead, because it concerns looking up a reference among the objects of the tree;
    // its index counts from zero, so uiElements[3] is "ghost".
    EXPECT_EQ(
        log->Lines(LogType::Error),
        (std::vector<std::string>{
            "shop.prefab.json: (root): unknown component type 'NoSuchComponent'.",
            "shop.prefab.json: amount: Slider: field 'maxValue' needs a number, not \"ten\".",
            "Shop: UIFacade: uiElements[3]: field 'reference': no object 'missing' in the tree.",
        }));
    // The surplus "colour" is a warning and not an error, and the element that holds it is still
    // usable: "sort" sends its event further down.
    EXPECT_EQ(
        log->Lines(LogType::Warning),
        (std::vector<std::string>{
            "shop.prefab.json: (root): UIFacade: field 'uiElements' has no member 'colour'."}));

    // The rest of the window is there and works.
    auto facade = window->GetComponent<UIFacade>();
    ASSERT_TRUE(facade);
    EXPECT_EQ(facade->uiName(), "Shop");
    EXPECT_EQ(facade->windowLayer(), UIWindowLayer::TopLayer0);
    EXPECT_TRUE(facade->blurBackground());
    EXPECT_EQ(facade->lineTags(), (std::vector<std::string>{"top", "bottom"}));
    // The count includes "ghost". An element whose reference cannot be resolved keeps its entry
    // and gives null on lookup, so code that fetches references by name has to allow for null.
    ASSERT_EQ(facade->uiElements().size(), 5u);
    EXPECT_EQ(facade->GetReferenceByName("ghost"), nullptr);
    auto title = std::dynamic_pointer_cast<Text>(facade->GetReferenceByName("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Shop");
    auto button = std::dynamic_pointer_cast<Button>(facade->GetReferenceByName("btnBuy"));
    ASSERT_TRUE(button);
    events->ClickOn(*button->sceneObject());
    auto slider = std::dynamic_pointer_cast<Slider>(facade->GetReferenceByName("amount"));
    ASSERT_TRUE(slider);
    // The slider is 200 wide, so 50 to the right of its centre is 150 of 200 units along. That is
    // well away from the start of the track, so the click changes the value and the slider's event
    // follows.
    events->Click(EventSystem::ScreenCenterOf(*slider->sceneObject()) + Vector2{50, 0});
    auto dropdown = std::dynamic_pointer_cast<Dropdown>(facade->GetReferenceByName("sort"));
    ASSERT_TRUE(dropdown);
    EXPECT_EQ(dropdown->options().size(), 2u);
    EXPECT_EQ(dropdown->value(), 1);
    // The prefab set the value to 1, so 0 is a real change, and a change made by code sends the
    // event just as a pointer would.
    dropdown->SetValue(0);
    // One id for each of the three actions, in their order. Since ids was not cleared after
    // loading, this also shows that applying the prefab's fields, such as the dropdown's value of
    // 1, sent no event.
    EXPECT_EQ(ids, (std::vector<std::string>{"UI_EVENT_Shop_btnBuy_Default",
                                             "UI_EVENT_Shop_amount_Default",
                                             "UI_EVENT_Shop_sort_Default"}));

    // A dump writes the elements back as records with their names.
    std::string dump = SceneSerializer::Dump(*window);
    EXPECT_NE(dump.find("\"eventType\": \"Default\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"type\": \"SLIDER\""), std::string::npos) << dump;
    // In the live window the reference leads to a component. The dump has to turn it back into the
    // object's name, which is the form the loader resolves.
    EXPECT_NE(dump.find("\"ref\": \"btnBuy\""), std::string::npos) << dump;
}

// Without a name of its own, the copy is registered under its source's name. That is logged as a
// repeat, lookup by name does not lead to the copy, and the copy is still wired with the source's
// event id. A caller therefore has to keep the returned component to reach it.
TEST_F(WindowPrefabTest, DuplicatedElementsAreCopiedWiredAndIndexed) {
    auto window = Load(SHOP, "shop.prefab.json");
    auto facade = window->GetComponent<UIFacade>();
    // Drops what loading wrote, so the Log list below holds just the lines of the duplication.
    log->Clear();
    auto copy = facade->DuplicateElement("btnBuy", std::nullopt, window->transform());
    ASSERT_TRUE(std::dynamic_pointer_cast<Button>(copy));
    EXPECT_NE(copy, facade->GetReferenceByName("btnBuy"));
    EXPECT_EQ(copy->sceneObject()->transform()->parent(), window->transform());
    EXPECT_EQ(copy->transform()->localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(log->Lines(LogType::Log), (std::vector<std::string>{"AddElement repeated: btnBuy"}));
    // Source and copy send the same id, so the id cannot tell which of them was hit. Moving the
    // copy clear of the source makes the click prove the copy's own wiring.
    std::static_pointer_cast<RectTransform>(copy->transform())->SetAnchoredPosition({250, 200});
    ids.clear();
    events->ClickOn(*copy->sceneObject());
    EXPECT_EQ(ids, (std::vector<std::string>{"UI_EVENT_Shop_btnBuy_Default"}));

    // A new name makes the copy reachable by lookup, unlike the unnamed copy above, and an unknown
    // source name gives null.
    auto named = facade->DuplicateElement("btnBuy", std::string("btnSell"), window->transform());
    EXPECT_EQ(facade->GetReferenceByName("btnSell"), named);
    EXPECT_EQ(facade->DuplicateElement("nothing", std::nullopt, window->transform()), nullptr);
}

// A copy of any element is wired like its source: its kind and event type
// carry over, whichever they are.
TEST_F(WindowPrefabTest, DuplicatesOfEachKindAndEventTypeSendTheirSourcesEvents) {
    auto window = Load(SHOP, "shop.prefab.json");
    auto facade = window->GetComponent<UIFacade>();
    auto button = std::dynamic_pointer_cast<Button>(facade->GetReferenceByName("btnBuy"));
    ASSERT_TRUE(button);
    using Kind = UIElement::ElementType;
    // Three more elements refer to the same Button as btnBuy, each with another event type, so
    // that button now carries four wirings. A copy may send just the event of the element it was
    // made from; the other wirings must not travel along with the object.
    facade->AddElement(button, Kind::BUTTON, "btnDown", UIEventType::PointerDown);
    facade->AddElement(button, Kind::BUTTON, "btnUp", UIEventType::PointerUp);
    facade->AddElement(button, Kind::BUTTON, "btnClick", UIEventType::PointerClick);
    // Here act does whatever makes that kind of element send its event: a click for buttons, a
    // change of value for the slider and the dropdown. ClickOn goes through press, release and
    // click, so it serves all four button rows. The title has no event type, so its list of ids is
    // empty.
    struct Row {
        const char* source;
        std::function<void(const std::shared_ptr<Component>&)> act;
        std::vector<std::string> ids;  // with the copy's name "copy"
    } rows[] = {
        {"btnBuy",
         [&](const auto& copy) { events->ClickOn(*copy->sceneObject()); },
         {"UI_EVENT_Shop_copy_Default"}},
        {"btnDown",
         [&](const auto& copy) { events->ClickOn(*copy->sceneObject()); },
         {"UI_EVENT_Shop_copy_PointerDown"}},
        {"btnUp",
         [&](const auto& copy) { events->ClickOn(*copy->sceneObject()); },
         {"UI_EVENT_Shop_copy_PointerUp"}},
        {"btnClick",
         [&](const auto& copy) { events->ClickOn(*copy->sceneObject()); },
         {"UI_EVENT_Shop_copy_PointerClick"}},
        {"amount",
         [&](const auto& copy) { std::dynamic_pointer_cast<Slider>(copy)->SetValue(0.75f); },
         {"UI_EVENT_Shop_copy_Default"}},
        {"sort",
         [&](const auto& copy) { std::dynamic_pointer_cast<Dropdown>(copy)->SetValue(0); },
         {"UI_EVENT_Shop_copy_Default"}},
        {"title", [&](const auto& copy) { events->ClickOn(*copy->sceneObject()); }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        auto source = facade->GetReferenceByName(row.source);
        // The copies share one name, so the expected ids differ in nothing but the event type. The
        // name has to be free again before the next row, which the removal at the end of the loop
        // sees to.
        auto copy = facade->DuplicateElement(row.source, std::string("copy"), window->transform());
        ASSERT_TRUE(copy);
        // Applied to the dereferenced pointers, typeid compares the runtime classes. Returning
        // another component of the copied object, such as the Image beside the Button, would fail
        // here.
        EXPECT_EQ(typeid(*copy), typeid(*source));
        EXPECT_EQ(facade->GetReferenceByName("copy"), copy);
        // The copy lies over the source; move it off so only the copy is hit.
        std::static_pointer_cast<RectTransform>(copy->transform())->SetAnchoredPosition({250, 220});
        // Whatever copying and moving may have sent is discarded. From here the list must match
        // exactly, so a second listener on the copy fails the row just as a missing one does.
        ids.clear();
        row.act(copy);
        EXPECT_EQ(ids, row.ids);
        // This takes the element out of the facade; the object is destroyed as a separate step. It
        // has to go at once, because the next copy is placed on the same spot and a leftover could
        // take its clicks.
        facade->RemoveElement("copy");
        Object::DestroyImmediate(copy->sceneObject());
    }
}

// The lookup follows the order of the atlas elements and the first match wins. "gem" is in both
// atlases and comes from the first, "coin" is found by going on to the second, and an unknown name
// gives null. The element without a reference stands at the front, so it must be skipped and not
// end the search.
TEST_F(WindowPrefabTest, SpritesComeFromTheWindowsAtlasesInOrder) {
    auto texture = std::make_shared<Texture2D>(8, 8);
    auto gem = Sprite::Create(texture, {0, 0, 4, 4}, {0.5f, 0.5f});
    gem->SetName("gem");
    // Same name as the first gem but another object, so the pointer comparison below tells which
    // atlas answered.
    auto otherGem = Sprite::Create(texture, {4, 4, 4, 4}, {0.5f, 0.5f});
    otherGem->SetName("gem");
    auto coin = Sprite::Create(texture, {4, 0, 4, 4}, {0.5f, 0.5f});
    coin->SetName("coin");
    auto first =
        std::make_shared<SpriteAtlas>("first", texture, std::vector<std::shared_ptr<Sprite>>{gem});
    auto second = std::make_shared<SpriteAtlas>(
        "second", texture, std::vector<std::shared_ptr<Sprite>>{otherGem, coin});
    auto facade = SceneObject::Create("window")->AddComponent<UIFacade>();
    auto unset = std::make_shared<UIAtlasElement>("unset");
    auto a = std::make_shared<UIAtlasElement>("a");
    a->reference = first;
    auto b = std::make_shared<UIAtlasElement>("b");
    b->reference = second;
    facade->SetUiAtlasElements({unset, a, b});
    EXPECT_EQ(facade->GetSprite("gem"), gem);
    EXPECT_EQ(facade->GetSprite("coin"), coin);
    EXPECT_EQ(facade->GetSprite("missing"), nullptr);
}

// The step is the width divided by count + 1 and cut to a whole number; line k stands at k steps.
// 300 wide with 2 lines gives 300 / 3 = 100, so 100 and 200. 100 wide with 2 gives 33, so 33 and
// 66, not 66.67. A count of 0 still places the line that is there, at 300 / 1 = 300.
TEST_F(WindowPrefabTest, SeparatorLinesSpreadAcrossTheWidth) {
    struct Row {
        float width;
        int count;
        std::vector<float> expected;
    } rows[] = {{300, 2, {100, 200}},
                {100, 2, {33, 66}},
                {400, 3, {100, 200, 300}},
                {300, 1, {150}},
                {300, 0, {300}}};
    for (const auto& row : rows) {
        auto bar = SceneObject::Create<RectTransform>("bar");
        // The bar stays inactive until count and line are set, because the lines are laid out when
        // it becomes active. Adding the component to an active bar would start it with neither.
        bar->SetActive(false);
        bar->transform()->SetParent(canvas->transform(), false);
        std::static_pointer_cast<RectTransform>(bar->transform())->SetSizeDelta({row.width, 10});
        auto line = SceneObject::Create<RectTransform>("line");
        line->transform()->SetParent(bar->transform(), false);
        auto sort = bar->AddComponent<UISeparateLineSort>();
        sort->SetCount(row.count);
        // This line is itself one of those placed: the loop below reads every child of the bar,
        // and a count of 3 must give three children, not a template plus three.
        sort->SetLineTransform(line->transform());
        bar->SetActive(true);
        std::vector<float> xs;
        for (const auto& child : bar->transform()->children())
            xs.push_back(child->localPosition().x);
        EXPECT_EQ(xs, row.expected) << row.width << " wide, " << row.count << " lines";
        Object::DestroyImmediate(bar);
    }
}

// Without a line, or on an object that is not a UI rect, the sort places nothing.
TEST_F(WindowPrefabTest, SeparatorLinesNeedARectAndALine) {
    auto bar = SceneObject::Create<RectTransform>("bar");
    bar->transform()->SetParent(canvas->transform(), false);
    bar->SetActive(false);
    auto noLine = bar->AddComponent<UISeparateLineSort>();
    noLine->SetCount(3);
    bar->SetActive(true);
    EXPECT_TRUE(bar->transform()->children().empty());
    // Created without a RectTransform, so there is no width to divide. Three lines are asked for,
    // yet the one line stays a single child at its origin: the rect has to be checked before any
    // copying or moving begins.
    auto plain = SceneObject::Create("plain");
    plain->SetActive(false);
    auto line = SceneObject::Create("line");
    line->transform()->SetParent(plain->transform(), false);
    auto noRect = plain->AddComponent<UISeparateLineSort>();
    noRect->SetCount(3);
    noRect->SetLineTransform(line->transform());
    plain->SetActive(true);
    EXPECT_EQ(plain->transform()->children().size(), 1u);
    EXPECT_EQ(line->transform()->localPosition(), (Vector3{0, 0, 0}));
}

// The instance keeps the prefab's scale of (2, 2, 1), but its position is reset to the holder's
// origin, so the (40, 40) in the prefab has no effect here.
TEST_F(WindowPrefabTest, NestedTemplatesAreInstantiatedUnderTheirHolder) {
    SceneSerializer::Context context;
    context.what = "badge.prefab.json";
    auto badge = std::make_shared<Prefab>(SceneSerializer::ParsePrefab(
        R"({"name": "Badge", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [40, 40], "localScale": [2, 2, 1]}},
             {"type": "Image"}]})",
        context));
    for (bool instantiate : {true, false}) {
        auto holder = SceneObject::Create<RectTransform>("holder");
        // Template and flag must be in place before the holder is activated, since activation is
        // the moment the flag is read and the template instantiated.
        holder->SetActive(false);
        holder->transform()->SetParent(canvas->transform(), false);
        auto nest = holder->AddComponent<NestTemplate>();
        nest->SetNestTemplate(badge);
        nest->SetInstantiateTemplate(instantiate);
        holder->SetActive(true);
        // With the flag off, a template that is set is still not used: the holder gets no child
        // and the accessor gives null.
        if (!instantiate) {
            EXPECT_EQ(holder->transform()->childCount(), 0);
            EXPECT_EQ(nest->instantiateObject(), nullptr);
            continue;
        }
        auto instance = nest->instantiateObject();
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->transform()->parent(), holder->transform());
        EXPECT_EQ(instance->transform()->localPosition(), (Vector3{0, 0, 0}));
        EXPECT_EQ(instance->transform()->localScale(), (Vector3{2, 2, 1}));
        EXPECT_TRUE(instance->GetComponent<Image>());
    }
}

// Takes one drag through press, start, hover, leave, second hover and release. The container's
// colour is the state to follow: it turns to the highlight when the pointer enters during the
// drag, and goes back to its former value on leaving and on release.
TEST_F(WindowPrefabTest, DropTargetsLightUpForAnIconWithASprite) {
    auto texture = std::make_shared<Texture2D>(16, 16);
    auto sword = Sprite::Create(texture, {0, 0, 16, 16}, {0.5f, 0.5f});
    auto source = SceneObject::Create<RectTransform>("slot");
    source->transform()->SetParent(canvas->transform(), false);
    // Anchored positions count from the canvas centre, pointer positions from a corner of the
    // screen. With the centre at (400, 300), this slot lies at (200, 300) and the target, at +200,
    // lies at (600, 300).
    std::static_pointer_cast<RectTransform>(source->transform())->SetAnchoredPosition({-200, 0});
    auto icon = source->AddComponent<Image>();
    icon->SetSprite(sword);
    auto drag = source->AddComponent<DragImage>();
    drag->SetDragIcon(icon);
    auto target = SceneObject::Create<RectTransform>("target");
    target->transform()->SetParent(canvas->transform(), false);
    std::static_pointer_cast<RectTransform>(target->transform())->SetAnchoredPosition({200, 0});
    auto container = target->AddComponent<Image>();
    container->SetColor({0.2f, 0.2f, 0.2f, 1});
    auto drop = target->AddComponent<DropImage>();
    drop->SetContainerImage(container);
    // Switched off and on after the container and its colour are set, so that the component is
    // enabled again with both in place.
    target->SetActive(false);
    target->SetActive(true);

    events->PointerDown(0, {200, 300});
    // Forty pixels from the press and still well short of the target: enough to begin the drag and
    // create the dragged icon.
    events->PointerMove(0, {240, 300});
    auto dragged = drag->m_DraggingIcon();
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->GetComponent<Image>()->sprite(), sword);
    EXPECT_EQ(std::static_pointer_cast<RectTransform>(dragged->transform())->sizeDelta(),
              (Vector2{16, 16}));
    events->PointerMove(0, {600, 300});
    EXPECT_EQ(container->color(), (Color{1, 0.92156863f, 0.015686275f, 1}));
    // This point is clear of both slot and target, so the pointer leaves the target without a
    // drop.
    events->PointerMove(0, {400, 500});
    EXPECT_EQ(container->color(), (Color{0.2f, 0.2f, 0.2f, 1}));
    events->PointerMove(0, {600, 300});
    events->PointerUp(0, {600, 300});
    EXPECT_EQ(container->color(), (Color{0.2f, 0.2f, 0.2f, 1}));
    // The last drag's icon stays: a later pass over the target lights it up without a drag.
    events->PointerMove(1, {600, 300});
    EXPECT_EQ(container->color(), (Color{1, 0.92156863f, 0.015686275f, 1}));
}

// A new version of an open window's prefab (live reload) that declares one
// more element wires the new one; the elements it had send their events once,
// as before, and one added by the game stays.
TEST_F(WindowPrefabTest, ANewVersionOfAnOpenWindowWiresTheElementsItAdds) {
    const char* first = R"({"name": "W", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [800, 600]}},
        {"type": "UIFacade", "fields": {"uiName": "W", "uiElements": [
          {"type": "BUTTON", "name": "btnA", "reference": {"ref": "btnA", "component": "Button"}, "eventType": "Default"}]}}],
      "children": [
        {"name": "btnA", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [-200, 0], "sizeDelta": [120, 40]}},
          {"type": "Image"}, {"type": "Button"}]}]})";
    // Differs from the first version by btnB alone: one more element record and the object it
    // refers to.
    const char* second = R"({"name": "W", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [800, 600]}},
        {"type": "UIFacade", "fields": {"uiName": "W", "uiElements": [
          {"type": "BUTTON", "name": "btnA", "reference": {"ref": "btnA", "component": "Button"}, "eventType": "Default"},
          {"type": "BUTTON", "name": "btnB", "reference": {"ref": "btnB", "component": "Button"}, "eventType": "Default"}]}}],
      "children": [
        {"name": "btnA", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [-200, 0], "sizeDelta": [120, 40]}},
          {"type": "Image"}, {"type": "Button"}]},
        {"name": "btnB", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [200, 0], "sizeDelta": [120, 40]}},
          {"type": "Image"}, {"type": "Button"}]}]})";
    SceneSerializer::Context context;
    context.what = "w.prefab.json";
    auto prefab = std::make_shared<Prefab>(SceneSerializer::ParsePrefab(first, context));
    auto window = Object::Instantiate(prefab, canvas->transform());
    auto facade = window->GetComponent<UIFacade>();
    auto a = facade->GetReferenceByName("btnA");
    auto copy = facade->DuplicateElement("btnA", std::string("btnCopy"), window->transform());
    // The copy lies over btnA at first; moved away, it cannot take the click meant for btnA below.
    std::static_pointer_cast<RectTransform>(copy->transform())->SetAnchoredPosition({0, 200});

    // The open window is brought up to date within this call: the checks below use the same
    // facade, with no frame run in between.
    prefab->ReplaceContent(SceneSerializer::ParsePrefab(second, context));
    // The very same component and not an equal new one, so pointers taken before the reload stay
    // valid.
    EXPECT_EQ(facade->GetReferenceByName("btnA"), a);
    EXPECT_EQ(facade->GetReferenceByName("btnCopy"), copy) << "added by the game, kept";
    auto b = facade->GetReferenceByName("btnB");
    ASSERT_TRUE(b);
    ids.clear();
    events->ClickOn(*a->sceneObject());
    events->ClickOn(*b->sceneObject());
    EXPECT_EQ(ids,
              (std::vector<std::string>{"UI_EVENT_W_btnA_Default", "UI_EVENT_W_btnB_Default"}));
    // btnA, btnB and the game's own btnCopy, which is in neither version of the prefab: the new
    // list is merged in and does not replace the old one.
    EXPECT_EQ(facade->uiElements().size(), 3u);
}
