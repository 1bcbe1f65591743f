/*
 * Drives a window of real widgets with simulated pointer and key input and checks which events
 * come out at the script side. The facade wires declared elements to their widgets, the widgets'
 * events go to UIEventSink, and the handler installed by the fixture writes them down in 'calls'
 * for the tests to compare. The window is built inactive, so each test decides what is declared
 * before the facade wakes and what comes later. Handler names and the press timing of
 * UIEventTrigger are tested directly, without that path.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/UIFixture.h"
#include "ui/UIEventSink.h"
#include "ui/UIEventTrigger.h"
#include "ui/UIFacade.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;

namespace {

// One event as the scripts would get it, with the param written out.
struct Call {
    std::string id;
    // Kept as the object itself and not as a name, so the tests can compare identity with the
    // widget.
    std::shared_ptr<Object> sender;
    std::string param;
    std::string tag;
};

// Turns a value into text that carries its type, so a test notices when an event sends the right
// value in the wrong type. The pointer form of any_cast matches the exact type only and gives null
// on a mismatch instead of throwing, which lets the checks follow one another.
std::string Describe(const std::any& value) {
    if (!value.has_value())
        return "none";
    // Cuts the text off without rounding: 0.75 prints as "0.750000" and becomes "0.75", while
    // 0.7499 would become "0.74". Expected values should be ones that a float holds exactly.
    if (auto* f = std::any_cast<float>(&value))
        return "float:" + std::to_string(*f).substr(0, 4);
    if (auto* i = std::any_cast<std::int32_t>(&value))
        return "int:" + std::to_string(*i);
    if (auto* b = std::any_cast<bool>(&value))
        return *b ? "bool:true" : "bool:false";
    if (auto* s = std::any_cast<std::string>(&value))
        return "string:" + *s;
    // Only the type is noted, because the position and the button inside differ from event to
    // event.
    if (std::any_cast<std::shared_ptr<PointerEventData>>(&value))
        return "pointer";
    return "other";
}

// Holds one window with a widget of each kind, the events received so far and the captured log.
class UIFacadeTest : public VornTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The handler captures the fixture, so it must not stay installed longer than the fixture
        // lives; TearDown takes it out.
        UIEventSink::SetHandler(UIEventSink::Handler::FromCallable(
            [this](const std::string& id, const std::shared_ptr<Object>& sender,
                   const std::any& param, const std::any& tag) {
                // The values are put into words while the event is being delivered, so later
                // changes to a tag or to pointer data cannot alter what was recorded.
                calls.push_back({id, sender, Describe(param), Describe(tag)});
            }));
        log = CaptureLogSink::Install();
    }
    void TearDown() override {
        // Comes before the base TearDown, so that nothing sent while the scene is taken down can
        // reach the captured fixture.
        UIEventSink::SetHandler({});
        UIFixture::TearDown();
    }

    // Makes a child with an Image on it. For the hold area this Image is the only widget, and
    // MakeWindow fetches it from here; the other elements get their control on top of it.
    std::shared_ptr<SceneObject> Element(const std::string& name, Vector2 position, Vector2 size,
                                         const std::shared_ptr<SceneObject>& parent) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        object->AddComponent<Image>();
        return object;
    }

    // A window "Shop", built inactive so that its elements are declared before it wakes.
    std::shared_ptr<UIFacade> MakeWindow() {
        window = SceneObject::Create<RectTransform>("Shop");
        window->SetActive(false);
        window->transform()->SetParent(canvas->transform(), false);
        std::static_pointer_cast<RectTransform>(window->transform())->SetSizeDelta({800, 600});
        auto facade = window->AddComponent<UIFacade>();
        facade->SetUiName("Shop");
        // The positions keep the widgets apart, so a click at the centre of one cannot land on
        // another. The tests put their extra button at (300, -200), which is free here.
        button = Element("btnBuy", {-300, 200}, {100, 40}, window)->AddComponent<Button>();
        slider = Element("slider", {0, 200}, {200, 20}, window)->AddComponent<Slider>();
        // It starts switched on, which is why the first click in the action table reports false.
        toggle = Element("toggle", {300, 200}, {40, 40}, window)->AddComponent<Toggle>();
        field = Element("field", {-200, 0}, {200, 40}, window)->AddComponent<InputField>();
        dropdown = Element("dropdown", {200, 0}, {160, 30}, window)->AddComponent<Dropdown>();
        dropdown->AddOptions(std::vector<std::string>{"A", "B", "C"});
        hold = Element("hold", {0, -200}, {120, 60}, window)->GetComponent<Image>();
        using Kind = UIElement::ElementType;
        // Keeps the elements in 'declared' in the order of the calls, so btnBuy is element 0; the
        // lookup test relies on that when it renames the first element.
        auto declare = [&](const std::string& name, Kind kind, UIEventType type,
                           const std::shared_ptr<Component>& ref) {
            auto element = std::make_shared<UIElement>(name, kind, type);
            element->SetReference(ref);
            declared.push_back(element);
        };
        declare("btnBuy", Kind::BUTTON, UIEventType::Default, button);
        declare("slider", Kind::SLIDER, UIEventType::Default, slider);
        declare("toggle", Kind::TOGGLE, UIEventType::Default, toggle);
        // One input field under two names: the Default event reports the end of editing and
        // InputValueChanged reports each typed character, each with an id of its own.
        declare("field", Kind::INPUTFIELD, UIEventType::Default, field);
        declare("fieldTyping", Kind::INPUTFIELD, UIEventType::InputValueChanged, field);
        declare("dropdown", Kind::DROPDOWN, UIEventType::Default, dropdown);
        // From here on nine elements refer to the same Image, one for each pointer event, and they
        // are expected to share a single trigger component.
        declare("holdDown", Kind::IMAGE, UIEventType::PointerDown, hold);
        declare("holdUp", Kind::IMAGE, UIEventType::PointerUp, hold);
        declare("holdClick", Kind::IMAGE, UIEventType::PointerClick, hold);
        declare("holdLong", Kind::IMAGE, UIEventType::BeginLongPress, hold);
        declare("holdLongEnd", Kind::IMAGE, UIEventType::EndLongPress, hold);
        declare("holdTwice", Kind::IMAGE, UIEventType::PointerDoubleClick, hold);
        declare("holdBeginDrag", Kind::IMAGE, UIEventType::BeginDrag, hold);
        declare("holdDrag", Kind::IMAGE, UIEventType::Drag, hold);
        declare("holdEndDrag", Kind::IMAGE, UIEventType::EndDrag, hold);
        // The kind is TEXT but the widget is an Image. Since the event type is None there is
        // nothing to wire, and the mismatch is not reported: the wrong-kind test expects exactly
        // one error with this element in the list.
        declare("label", Kind::TEXT, UIEventType::None, hold);
        facade->SetUiElements(declared);
        return facade;
    }

    Vector2 Centre(const std::shared_ptr<Component>& c) {
        return EventSystem::ScreenCenterOf(*c->sceneObject());
    }

    // Written by the widgets' listeners until the player goes (in TearDown).
    std::vector<Call> calls;
    std::shared_ptr<CaptureLogSink> log;
    // Elements are shared pointers, so a copy of this list still refers to the same elements as
    // the facade.
    UIFacade::Elements declared;
    std::shared_ptr<SceneObject> window;
    std::shared_ptr<Button> button;
    std::shared_ptr<Slider> slider;
    std::shared_ptr<Toggle> toggle;
    std::shared_ptr<InputField> field;
    std::shared_ptr<Dropdown> dropdown;
    std::shared_ptr<Image> hold;
};

// Sender and tag are left out because they are the same for a whole row: the sender stands in the
// row, and the tag follows from it.
struct Expected {
    std::string id;
    std::string param;
};

}  // namespace

TEST_F(UIFacadeTest, EveryActionReachesTheScriptsOnceWithItsIdSenderParamAndTag) {
    auto facade = MakeWindow();
    window->SetActive(true);
    facade->SetEventTagByName("btnBuy", std::string("gold"));
    // Each long-press and double-click row starts a second after the last press.
    auto pause = [&] { player.Step(1.0f); };
    // The rows build on each other. The double press ends with the pointer still down, and the
    // drag row begins by releasing it, so these two have to stay together and in this order.
    struct Row {
        const char* name;
        std::function<void()> act;
        std::vector<Expected> expected;
        std::shared_ptr<Component> sender;
    } rows[] = {
        {"button click",
         [&] { events->ClickOn(*button->sceneObject()); },
         {{"UI_EVENT_Shop_btnBuy_Default", "none"}},
         button},
        {"slider press at three quarters",
         [&] {
             // The slider is 200 wide, so 50 to the right of its centre is 150 of 200, which makes
             // 0.75.
             events->Click(Centre(slider) + Vector2{50, 0});
         },
         {{"UI_EVENT_Shop_slider_Default", "float:0.75"}},
         slider},
        {"toggle click",
         [&] { events->ClickOn(*toggle->sceneObject()); },
         {{"UI_EVENT_Shop_toggle_Default", "bool:false"}},
         toggle},
        {"input typing and end of editing",
         [&] {
             // The click gives the field the focus that typing needs. Two characters then give two
             // change events, each with the whole text so far, and Return adds the end of editing.
             events->ClickOn(*field->sceneObject());
             events->TypeText("ab");
             events->PressKey(TextInputKey::Return);
         },
         {{"UI_EVENT_Shop_fieldTyping_InputValueChanged", "string:a"},
          {"UI_EVENT_Shop_fieldTyping_InputValueChanged", "string:ab"},
          {"UI_EVENT_Shop_field_Default", "string:ab"}},
         field},
        {"dropdown choice",
         [&] {
             // The first click opens the list, and only then are there items to choose from. Item
             // 2 is the third option, so the event carries the index and not the caption.
             events->ClickOn(*dropdown->sceneObject());
             events->ClickOn(*dropdown->ListItems()[2]);
             player.Step(0.02f);
         },
         {{"UI_EVENT_Shop_dropdown_Default", "int:2"}},
         dropdown},
        {"short click on the hold area",
         [&] {
             pause();
             events->ClickOn(*hold->sceneObject());
         },
         {{"UI_EVENT_Shop_holdDown_PointerDown", "pointer"},
          {"UI_EVENT_Shop_holdUp_PointerUp", "pointer"},
          {"UI_EVENT_Shop_holdClick_PointerClick", "pointer"}},
         hold},
        {"one-second hold",
         [&] {
             pause();
             // 55 steps of 0.02 s make 1.1 s, just past the one-second hold. The release then
             // gives pointer up, the end of the long press and an ordinary click, in that order.
             events->PointerDown(0, Centre(hold));
             for (int i = 0; i < 55; ++i)
                 player.Step(0.02f);
             events->PointerUp(0, Centre(hold));
         },
         {{"UI_EVENT_Shop_holdDown_PointerDown", "pointer"},
          {"UI_EVENT_Shop_holdLong_BeginLongPress", "none"},
          {"UI_EVENT_Shop_holdUp_PointerUp", "pointer"},
          {"UI_EVENT_Shop_holdLongEnd_EndLongPress", "none"},
          {"UI_EVENT_Shop_holdClick_PointerClick", "pointer"}},
         hold},
        {"double press",
         [&] {
             pause();
             events->ClickOn(*hold->sceneObject());
             // The second press comes 0.2 s after the first and counts as a double one at pointer
             // down, so no release is needed to get the event.
             player.Step(0.2f);
             events->PointerDown(0, Centre(hold));
         },
         {{"UI_EVENT_Shop_holdDown_PointerDown", "pointer"},
          {"UI_EVENT_Shop_holdUp_PointerUp", "pointer"},
          {"UI_EVENT_Shop_holdClick_PointerClick", "pointer"},
          {"UI_EVENT_Shop_holdDown_PointerDown", "pointer"},
          {"UI_EVENT_Shop_holdTwice_PointerDoubleClick", "none"}},
         hold},
        {"drag within the hold area",
         [&] {
             events->PointerUp(0, Centre(hold));
             pause();
             // Drops the events that releasing the pointer of the previous row has just caused, so
             // only those of the drag are counted.
             calls.clear();
             // The path runs from 40 left of the centre to 40 right of it, inside an area that
             // reaches 60 to either side. Two moves give two Drag events, and because the pointer
             // goes up over the same object a click still comes, ahead of EndDrag.
             events->Drag(Centre(hold) - Vector2{40, 0}, Centre(hold) + Vector2{40, 0}, 2);
         },
         {{"UI_EVENT_Shop_holdDown_PointerDown", "pointer"},
          {"UI_EVENT_Shop_holdBeginDrag_BeginDrag", "pointer"},
          {"UI_EVENT_Shop_holdDrag_Drag", "pointer"},
          {"UI_EVENT_Shop_holdDrag_Drag", "pointer"},
          {"UI_EVENT_Shop_holdUp_PointerUp", "pointer"},
          {"UI_EVENT_Shop_holdClick_PointerClick", "pointer"},
          {"UI_EVENT_Shop_holdEndDrag_EndDrag", "pointer"}},
         hold},
    };
    for (const auto& row : rows) {
        calls.clear();
        row.act();
        // Stops the test on a wrong count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(calls.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].id, row.expected[i].id) << row.name << " #" << i;
            EXPECT_EQ(calls[i].param, row.expected[i].param) << row.name << " #" << i;
            EXPECT_EQ(calls[i].sender, row.sender) << row.name << " #" << i;
            EXPECT_EQ(calls[i].tag, row.sender == button ? "string:gold" : "none")
                << row.name << " #" << i;
        }
    }
    // The tag an element carries is the one it has when the event happens.
    facade->SetEventTagByName("btnBuy", 7);
    calls.clear();
    events->ClickOn(*button->sceneObject());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tag, "int:7");
    // All pointer elements of the object share one trigger.
    EXPECT_EQ(hold->sceneObject()->GetComponents<UIEventTrigger>().size(), 1u);
}

TEST_F(UIFacadeTest, HandlerNamesFollowTheKindAndEventType) {
    // Needs neither a scene nor a window: names and ids are worked out from the element and the
    // name of the facade alone.
    UIFacade facade;
    using Kind = UIElement::ElementType;
    // For Default the kind decides the ending: Click for a button, EndEdit for an input field, and
    // ValueChanged for the other kinds tried here, even a text. Another event type puts in its own
    // name whatever the kind. None and a number outside the enumeration leave the ending empty.
    struct Row {
        Kind kind;
        UIEventType type;
        const char* expected;
    } rows[] = {
        {Kind::BUTTON, UIEventType::Default, "On_btnClose_Click"},
        {Kind::INPUTFIELD, UIEventType::Default, "On_btnClose_EndEdit"},
        {Kind::SLIDER, UIEventType::Default, "On_btnClose_ValueChanged"},
        {Kind::TEXT, UIEventType::Default, "On_btnClose_ValueChanged"},
        {Kind::INPUTFIELD, UIEventType::InputValueChanged, "On_btnClose_InputValueChanged"},
        {Kind::IMAGE, UIEventType::PointerDown, "On_btnClose_PointerDown"},
        {Kind::IMAGE, UIEventType::PointerDoubleClick, "On_btnClose_PointerDoubleClick"},
        {Kind::IMAGE, UIEventType::BeginLongPress, "On_btnClose_BeginLongPress"},
        {Kind::BUTTON, UIEventType::None, "On_btnClose_"},
        {Kind::BUTTON, static_cast<UIEventType>(42), "On_btnClose_"},
    };
    for (const auto& row : rows) {
        UIElement element("btnClose", row.kind, row.type);
        EXPECT_EQ(facade.GetElementEventFunctionName(element), row.expected) << row.expected;
    }
    facade.SetUiName("MainMenu");
    EXPECT_EQ(facade.GetElementEventId(UIElement("btnClose", Kind::BUTTON, UIEventType::Default)),
              "UI_EVENT_MainMenu_btnClose_Default");
    // Here the id differs from the handler name: an unknown event type appears in it as its
    // number, where the handler name leaves the place empty.
    EXPECT_EQ(
        facade.GetElementEventId(UIElement("btnClose", Kind::BUTTON, static_cast<UIEventType>(42))),
        "UI_EVENT_MainMenu_btnClose_42");
}

TEST_F(UIFacadeTest, LookupsIndexTheFirstElementOfANameAndWorkBeforeCreation) {
    auto facade = MakeWindow();
    // Has the name of the button but refers to the slider, so the lookup below would return the
    // slider if a later element replaced the first.
    auto second =
        std::make_shared<UIElement>("btnBuy", UIElement::ElementType::BUTTON, UIEventType::None);
    second->SetReference(slider);
    // Refers to the button and asks for its Default event. The single call expected after the
    // click further down shows that an element without a name is not wired.
    auto unnamed =
        std::make_shared<UIElement>("", UIElement::ElementType::BUTTON, UIEventType::Default);
    unnamed->SetReference(button);
    // A copy of the list, so the two additions count only once they are handed back through
    // SetUiElements.
    auto declaredList = facade->uiElements();
    declaredList.push_back(second);
    declaredList.push_back(unnamed);
    facade->SetUiElements(declaredList);
    // The window has not woken yet: the lookup runs the initialisation itself.
    EXPECT_FALSE(facade->initialized());
    EXPECT_EQ(facade->GetReferenceByName("btnBuy"), button);
    EXPECT_TRUE(facade->initialized());
    EXPECT_EQ(facade->GetReferenceByName(""), nullptr);
    EXPECT_EQ(facade->GetReferenceByName("missing"), nullptr);
    // An unknown name must be passed over quietly, here with the facade already initialised.
    facade->SetEventTagByName("missing", 1);
    window->SetActive(true);  // wakes: initialisation does not run twice
    events->ClickOn(*button->sceneObject());
    // A second initialisation would wire the button again and give two calls.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, "UI_EVENT_Shop_btnBuy_Default");

    // The id is fixed when the element is wired.
    facade->SetUiName("Renamed");
    // The list holds pointers, so this renames the very element that was wired, and not a copy.
    facade->uiElements()[0]->name = "other";
    calls.clear();
    events->ClickOn(*button->sceneObject());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, "UI_EVENT_Shop_btnBuy_Default");

    // Removal goes by name: the element called "btnBuy" that also refers to the slider stays, and
    // the list gets shorter by one.
    facade->RemoveElement("slider");
    EXPECT_EQ(facade->GetReferenceByName("slider"), nullptr);
    EXPECT_EQ(facade->uiElements().size(), declaredList.size() - 1);
    calls.clear();
    events->Click(Centre(slider));  // removed, but its wiring stays
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(UIFacadeTest, AddedElementsAreWiredAtOnceAndRepeatedNamesLogged) {
    auto facade = MakeWindow();
    window->SetActive(true);
    auto extra = Element("extra", {300, -200}, {60, 60}, window)->AddComponent<Button>();
    facade->AddElement(extra, UIElement::ElementType::BUTTON, "extra", UIEventType::Default);
    // The same button again, under a name that is already taken. The repeat is logged and the
    // index stays as it was, yet the element is wired, which is why one click sends two events, in
    // the order of adding.
    facade->AddElement(extra, UIElement::ElementType::BUTTON, "btnBuy", UIEventType::Default);
    EXPECT_EQ(log->Lines(LogType::Log), (std::vector<std::string>{"AddElement repeated: btnBuy"}));
    EXPECT_EQ(facade->GetReferenceByName("btnBuy"), button);  // the index keeps the first
    calls.clear();
    events->ClickOn(*extra->sceneObject());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, "UI_EVENT_Shop_extra_Default");
    EXPECT_EQ(calls[1].id, "UI_EVENT_Shop_btnBuy_Default");
    // An element with no event and one with no widget are kept but not wired.
    facade->AddElement(extra, UIElement::ElementType::BUTTON, "quiet", UIEventType::None);
    facade->AddElement(nullptr, UIElement::ElementType::BUTTON, "nothing", UIEventType::Default);
    calls.clear();
    events->ClickOn(*extra->sceneObject());
    // Still the two events from before, so neither addition has wired anything to the button.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UIFacadeTest, AnElementAddedBeforeCreationIsWiredOnce) {
    auto facade = MakeWindow();
    auto extra = Element("extra", {300, -200}, {60, 60}, window)->AddComponent<Button>();
    // The facade has not woken yet, so the wiring must wait for the activation below and then
    // happen once. Wiring both here and on waking would show up as two calls.
    facade->AddElement(extra, UIElement::ElementType::BUTTON, "extra", UIEventType::Default);
    window->SetActive(true);
    events->ClickOn(*extra->sceneObject());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, "UI_EVENT_Shop_extra_Default");
}

TEST_F(UIFacadeTest, AnElementOfTheWrongKindIsReportedAndNotWired) {
    auto facade = MakeWindow();
    auto wrong = std::make_shared<UIElement>("notAButton", UIElement::ElementType::BUTTON,
                                             UIEventType::Default);
    // The element claims to be a button, but its reference is the Image of the hold area.
    wrong->SetReference(hold);
    auto list = facade->uiElements();
    list.push_back(wrong);
    facade->SetUiElements(list);
    window->SetActive(true);
    // The message names the window, the element, its kind, the type found, the type wanted and the
    // event that is lost, enough to find the faulty declaration.
    auto errors = log->Lines(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "UIFacade 'Shop': element 'notAButton' of kind BUTTON refers to a Image, not a "
              "Button; its Default event "
              "is not wired");
}

TEST_F(UIFacadeTest, EventsWithoutAHandlerOrWithAFailingOneLeaveTheUiUnharmed) {
    auto facade = MakeWindow();
    window->SetActive(true);
    // The widgets were wired while a handler was installed. Replacing it still takes effect,
    // because the sink looks for the handler at each event; without one, each click logs an error
    // of its own.
    UIEventSink::SetHandler({});
    events->ClickOn(*button->sceneObject());
    events->ClickOn(*button->sceneObject());
    EXPECT_EQ(log->Lines(LogType::Error),
              (std::vector<std::string>{"SendToLuaEvent handler is null",
                                        "SendToLuaEvent handler is null"}));
    int delivered = 0;
    UIEventSink::SetHandler(UIEventSink::Handler::FromCallable(
        [&](const std::string&, const std::shared_ptr<Object>&, const std::any&, const std::any&) {
            // Only the first delivery throws. The second click shows that neither the button nor
            // the sink dropped the handler because of it, and the single line in the exception log
            // belongs to the first.
            if (++delivered == 1)
                throw std::runtime_error("script error");
        }));
    events->ClickOn(*button->sceneObject());
    events->ClickOn(*button->sceneObject());
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(log->Lines(LogType::Exception).size(), 1u);
}

TEST_F(UIFacadeTest, LongPressAndMultiPressFollowTheirTimes) {
    // Hangs directly on the canvas with no facade, so only the timing of the trigger is tested. It
    // covers 350 to 450 across and 250 to 350 up, around the point pressed below.
    auto object = Element("target", {0, 0}, {100, 100}, canvas->sceneObject());
    auto trigger = object->AddComponent<UIEventTrigger>();
    std::vector<std::string> seen;
    trigger->onBeginLongPress()->Add(
        Vorn::Delegate<void()>::FromCallable([&] { seen.push_back("begin"); }));
    trigger->onEndLongPress()->Add(
        Vorn::Delegate<void()>::FromCallable([&] { seen.push_back("end"); }));
    trigger->onDoubleClick()->Add(
        Vorn::Delegate<void()>::FromCallable([&] { seen.push_back("double"); }));
    Vector2 centre{400, 300};
    auto press = [&] { events->PointerDown(0, centre); };
    auto release = [&] { events->PointerUp(0, centre); };
    // Moves time on in frames of 0.02 s. The small margin absorbs rounding in the running sum: for
    // 0.1 s the loop has to stop after five steps, and a sum slightly under 0.1 would otherwise
    // add a sixth.
    auto wait = [&](float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f)
            player.Step(0.02f);
    };
    // All rows use the same trigger and one running clock. Most of them start by waiting a second
    // so that their first press is too late to pair with the one before; the last row depends on
    // coming right after the burst.
    struct Row {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    } rows[] = {
        {"the first press of all, close to the start, is no double press",
         [&] { wait(0.1f), press(), release(); },
         {}},
        {"a short press sends neither long-press event",
         [&] { wait(1), press(), wait(0.5f), release(); },
         {}},
        {"a hold starts after holdTime and ends on release",
         [&] { wait(1), press(), wait(1.02f), release(); },
         {"begin", "end"}},
        {"leaving while holding ends it like a release",
         [&] {
             // The point (10, 10) lies outside the target. Leaving already ends the hold, and the
             // release after it must not send a second "end".
             wait(1), press(), wait(1.1f), events->PointerMove(0, {10, 10}), release();
         },
         {"begin", "end"}},
        {"leaving before holdTime cancels it",
         [&] {
             // The second of waiting at the end would bring out a "begin" that had only been
             // postponed and not cancelled.
             wait(1), press(), wait(0.5f), events->PointerMove(0, {10, 10}), release(), wait(1);
         },
         {}},
        {"presses at 0, 0.2 and 0.4 s fire once, on the second",
         [&] {
             wait(1), press(), release();
             wait(0.2f), press(), release();
             // Marks the point between the second and the third press, so the expected list shows
             // not just that one double press came, but which press caused it.
             seen.push_back("|");
             wait(0.2f), press(), release();
         },
         {"double", "|"}},
        {"a press 0.5 s after the burst starts a new one",
         [&] { wait(0.5f), press(), release(), wait(0.2f), press(), release(); },
         {"double"}},
    };
    for (const auto& row : rows) {
        seen.clear();
        row.act();
        EXPECT_EQ(seen, row.expected) << row.name;
        // Whatever way the press ended, the trigger must not believe that it is still held, or the
        // next row would start from the wrong state.
        EXPECT_FALSE(trigger->Hold()) << row.name;
    }
}
