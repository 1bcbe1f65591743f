/*
 * Makes the UI toolkit, the window framework classes and the UI events available to Lua scripts.
 * InstallUIScriptExports registers the component types, hands OpenUIScriptExports to the script
 * manager once and points the UI event sink at SendToBridge. OpenUIScriptExports fills a Lua state
 * with modules, going from events to toolkit to framework classes. In the other direction a UI
 * event reaches SendToBridge, which turns its parameter and tag into script values through
 * ToScriptValue and passes them to the Lua event bridge. A tag set by a script travels inside a
 * std::any and comes out as the same script value.
 */
#include "ui/ScriptExports.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Event.h"
#include "binding/Binding.h"
#include "binding/ScriptDelegate.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBehaviour.h"
#include "script/LuaEventBridge.h"
#include "script/LuaScriptMgr.h"
#include "ui/ListComponentTypes.h"
#include "ui/TableViewScriptExports.h"
#include "ui/UIBlockPanel.h"
#include "ui/UIBlurLayer.h"
#include "ui/UIComponentTypes.h"
#include "ui/UIEventSink.h"
#include "ui/UIEventTrigger.h"
#include "ui/UIFacade.h"

namespace Vorn::Framework::UI {

namespace {

using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::ModuleBuilder;
using Vorn::Script::Binding::ScriptValue;
namespace EUI = Engine::UI;
using ObjectPtr = std::shared_ptr<Engine::Object>;
using ComponentPtr = std::shared_ptr<Engine::Component>;

// A widget's event as a script object that keeps the widget alive while held.
template <class Owner, class E>
std::shared_ptr<E> EventOf(Owner& owner, E& event) {
    // The result points at the event but shares ownership with the widget (the aliasing
    // constructor of shared_ptr), since the event has no owner of its own. A script that keeps
    // only a button's onClick therefore keeps the button too. The widget must already be held by a
    // shared_ptr, or there is no ownership to share.
    return std::shared_ptr<E>(std::static_pointer_cast<Owner>(owner.shared_from_this()), &event);
}

// Engine.Events.<name>: AddListener(fn), RemoveListener(fn) (the same function
// again), RemoveAllListeners(), Invoke(...), Count.
template <class... Args>
void OpenEvent(ModuleBuilder& events, const std::string& name) {
    using E = Vorn::Event<Args...>;
    using Listener = Vorn::Delegate<void(Args...)>;
    // One script class is defined per argument list, because each Event<Args...> is a separate C++
    // type. The factory lets scripts create events of their own, besides the ones they get from
    // widgets through EventOf.
    events.Class<E>(name)
        .Factory([] { return std::make_shared<E>(); })
        .Method("AddListener",
                [](E& self, const Listener& listener) {
                    // An empty delegate is dropped here, so a script cannot put one among the
                    // listeners that Invoke later calls.
                    if (listener)
                        self.Add(listener);
                })
        .Method("RemoveListener", [](E& self, const Listener& listener) { self.Remove(listener); })
        .Method("RemoveAllListeners", [](E& self) { self.Clear(); })
        .Method("Invoke", [](const E& self, Args... args) { self.Invoke(args...); })
        .Property("Count", [](const E& self) { return static_cast<std::int32_t>(self.Count()); })
        .End();
}

// Opens one event class for each argument list the widgets below use: none for Button, bool for
// Toggle, float for Slider, std::int32_t for Dropdown, std::string for InputField and Vector2 for
// ScrollRect. A widget event with another signature needs its own line here to be a class scripts
// can use.
void OpenEvents(LuaState& state) {
    ModuleBuilder events = state.Module("Engine.Events");
    OpenEvent<>(events, "Event");
    OpenEvent<bool>(events, "Event_bool");
    OpenEvent<float>(events, "Event_float");
    OpenEvent<std::int32_t>(events, "Event_int");
    OpenEvent<std::string>(events, "Event_string");
    OpenEvent<Engine::Vector2>(events, "Event_Vector2");
}

// A layout element as scripts see it: the component that is one.
using LayoutProperty = Vorn::Delegate<float(ComponentPtr)>;

// Finds the component behind a layout element, since scripts are given components and not the bare
// interface. The dynamic_cast crosses from the interface to Engine::Component within the same
// object and yields null when that object is not a component.
ComponentPtr ComponentOf(const EUI::ILayoutElement& element) {
    const auto* component = dynamic_cast<const Engine::Component*>(&element);
    if (!component)
        return nullptr;
    // On a const object shared_from_this gives a pointer to const, while ComponentPtr points to
    // non-const, so the const is cast away first. The result shares ownership with the component's
    // existing owners and does not start a second count.
    return std::static_pointer_cast<Engine::Component>(
        const_cast<Engine::Component*>(component)->shared_from_this());
}

// Defines the Engine.UI classes, mostly as one chain per widget: the script base, the registered
// fields, then properties and methods added by hand. Where a base is opened here too, it comes
// before the classes that name it: UIBehaviour before Selectable, and Selectable before Button,
// Toggle, Slider, InputField and Dropdown. Keep that order when adding a widget.
void OpenToolkit(LuaState& state) {
    ModuleBuilder ui = state.Module("Engine.UI");
    // PointerEventData: pointerId, position, delta, pressPosition, scrollDelta,
    // clickCount, clickTime, dragging, pointerEnter, pointerPress, pointerDrag (read).
    ui.Class<EUI::PointerEventData>("PointerEventData")
        .Property("pointerId", [](const EUI::PointerEventData& e) { return e.pointerId; })
        .Property("position", [](const EUI::PointerEventData& e) { return e.position; })
        .Property("delta", [](const EUI::PointerEventData& e) { return e.delta; })
        .Property("pressPosition", [](const EUI::PointerEventData& e) { return e.pressPosition; })
        .Property("scrollDelta", [](const EUI::PointerEventData& e) { return e.scrollDelta; })
        .Property("clickCount", [](const EUI::PointerEventData& e) { return e.clickCount; })
        .Property("clickTime", [](const EUI::PointerEventData& e) { return e.clickTime; })
        .Property("dragging", [](const EUI::PointerEventData& e) { return e.dragging; })
        .Property("pointerEnter", [](const EUI::PointerEventData& e) { return e.pointerEnter; })
        .Property("pointerPress", [](const EUI::PointerEventData& e) { return e.pointerPress; })
        .Property("pointerDrag", [](const EUI::PointerEventData& e) { return e.pointerDrag; })
        .End();
    // UIBehaviour: IsActive().
    ui.Class<EUI::UIBehaviour>("UIBehaviour")
        .Base<Engine::Behaviour>()
        .Method("IsActive", &EUI::UIBehaviour::IsActive)
        .End();
    // Canvas: the registered fields; scaleFactor (rw); isRootCanvas, rootCanvas (r);
    // Canvas.ForceUpdateCanvases().
    ui.Class<EUI::Canvas>("Canvas")
        .Base<Engine::Behaviour>()
        .RegisteredFields()
        .Property("scaleFactor", &EUI::Canvas::scaleFactor, &EUI::Canvas::SetScaleFactor)
        .Property("isRootCanvas", &EUI::Canvas::isRootCanvas)
        .Property("rootCanvas", &EUI::Canvas::rootCanvas)
        .StaticMethod("ForceUpdateCanvases", &EUI::Canvas::ForceUpdateCanvases)
        .End();
    ui.Enum<EUI::RenderMode>("RenderMode");
    // CanvasGroup, CanvasScaler, GraphicRaycaster, RawImage, Mask: their registered fields.
    ui.Class<EUI::CanvasGroup>("CanvasGroup").Base<Engine::Component>().RegisteredFields().End();
    ui.Class<EUI::CanvasScaler>("CanvasScaler").Base<Engine::Behaviour>().RegisteredFields().End();
    ui.Class<EUI::GraphicRaycaster>("GraphicRaycaster")
        .Base<Engine::Behaviour>()
        .RegisteredFields()
        .End();
    ui.Class<EUI::RawImage>("RawImage").Base<EUI::Graphic>().RegisteredFields().End();
    ui.Class<EUI::Mask>("Mask").Base<Engine::Behaviour>().RegisteredFields().End();
    // Only the type and its base are opened, so a script can hold a RectMask2D and use what
    // Behaviour offers, but finds no fields specific to it.
    ui.Class<EUI::RectMask2D>("RectMask2D").Base<Engine::Behaviour>().End();

    // Selectable: the registered fields; IsInteractable().
    ui.Class<EUI::Selectable>("Selectable")
        .Base<EUI::UIBehaviour>()
        .RegisteredFields()
        .Method("IsInteractable", &EUI::Selectable::IsInteractable)
        .End();
    // Button: onClick (an Engine.Events.Event).
    ui.Class<EUI::Button>("Button")
        .Base<EUI::Selectable>()
        .Property("onClick", [](EUI::Button& self) { return EventOf(self, self.onClick()); })
        .End();
    // Toggle: the registered fields, but isOn (rw) notifies as the widget does;
    // onValueChanged (Event_bool); SetIsOnWithoutNotify(on).
    ui.Class<EUI::Toggle>("Toggle")
        .Base<EUI::Selectable>()
        .RegisteredFields()
        .Property("isOn", &EUI::Toggle::isOn, &EUI::Toggle::SetIsOn)
        .Property("onValueChanged",
                  [](EUI::Toggle& self) { return EventOf(self, self.onValueChanged()); })
        .Method("SetIsOnWithoutNotify", &EUI::Toggle::SetIsOnWithoutNotify)
        .End();
    // ToggleGroup: the registered fields; AnyTogglesOn(), SetAllTogglesOff([notify]).
    ui.Class<EUI::ToggleGroup>("ToggleGroup")
        .Base<Engine::Behaviour>()
        .RegisteredFields()
        .Method("AnyTogglesOn", &EUI::ToggleGroup::AnyTogglesOn)
        .Method("SetAllTogglesOff",
                [](EUI::ToggleGroup& self, std::optional<bool> notify) {
                    // A script can leave the argument out, and the group is then told to notify,
                    // as if true had been passed. Only an explicit false asks for silence.
                    self.SetAllTogglesOff(notify.value_or(true));
                })
        .End();
    // Slider: the registered fields, but value (rw) notifies as the widget does;
    // normalizedValue (rw); onValueChanged (Event_float); SetValueWithoutNotify(v).
    ui.Class<EUI::Slider>("Slider")
        .Base<EUI::Selectable>()
        .RegisteredFields()
        .Property("value", &EUI::Slider::value, &EUI::Slider::SetValue)
        .Property("normalizedValue", &EUI::Slider::normalizedValue,
                  &EUI::Slider::SetNormalizedValue)
        .Property("onValueChanged",
                  [](EUI::Slider& self) { return EventOf(self, self.onValueChanged()); })
        .Method("SetValueWithoutNotify", &EUI::Slider::SetValueWithoutNotify)
        .End();
    // InputField: the registered fields, but text (rw) notifies as the widget does;
    // isFocused (r); onValueChanged, onEndEdit, onSubmit (Event_string);
    // ActivateInputField(), DeactivateInputField(), SetTextWithoutNotify(text).
    ui.Class<EUI::InputField>("InputField")
        .Base<EUI::Selectable>()
        .RegisteredFields()
        .Property("text", &EUI::InputField::text, &EUI::InputField::SetText)
        .Property("isFocused", &EUI::InputField::isFocused)
        .Property("onValueChanged",
                  [](EUI::InputField& self) { return EventOf(self, self.onValueChanged()); })
        .Property("onEndEdit",
                  [](EUI::InputField& self) { return EventOf(self, self.onEndEdit()); })
        .Property("onSubmit", [](EUI::InputField& self) { return EventOf(self, self.onSubmit()); })
        .Method("ActivateInputField", &EUI::InputField::ActivateInputField)
        .Method("DeactivateInputField", &EUI::InputField::DeactivateInputField)
        .Method("SetTextWithoutNotify", &EUI::InputField::SetTextWithoutNotify)
        .End();
    // Dropdown: the registered fields, but value (rw) notifies as the widget does
    // and options (r) are the option texts; onValueChanged (Event_int);
    // AddOptions({texts}), ClearOptions(), RefreshShownValue(), Show(), Hide(), IsExpanded().
    ui.Class<EUI::Dropdown>("Dropdown")
        .Base<EUI::Selectable>()
        .RegisteredFields()
        .Property("value", &EUI::Dropdown::value, &EUI::Dropdown::SetValue)
        .Property("options",
                  [](const EUI::Dropdown& self) {
                      // Builds a new list of the texts at each read. Changing that list in a
                      // script leaves the dropdown as it was; AddOptions and ClearOptions are the
                      // ways to change the options themselves.
                      std::vector<std::string> texts;
                      for (const auto& option : self.options())
                          texts.push_back(option.text);
                      return texts;
                  })
        .Property("onValueChanged",
                  [](EUI::Dropdown& self) { return EventOf(self, self.onValueChanged()); })
        .Method("AddOptions", [](EUI::Dropdown& self,
                                 const std::vector<std::string>& texts) { self.AddOptions(texts); })
        .Method("ClearOptions", &EUI::Dropdown::ClearOptions)
        .Method("RefreshShownValue", &EUI::Dropdown::RefreshShownValue)
        .Method("Show", &EUI::Dropdown::Show)
        .Method("Hide", &EUI::Dropdown::Hide)
        .Method("IsExpanded", &EUI::Dropdown::IsExpanded)
        .Method("SetValueWithoutNotify", &EUI::Dropdown::SetValueWithoutNotify)
        .End();
    // ScrollRect: the registered fields; normalizedPosition,
    // horizontalNormalizedPosition, verticalNormalizedPosition, velocity (rw);
    // onValueChanged (Event_Vector2); StopMovement().
    ui.Class<EUI::ScrollRect>("ScrollRect")
        .Base<Engine::Behaviour>()
        .RegisteredFields()
        .Property("normalizedPosition", &EUI::ScrollRect::normalizedPosition,
                  &EUI::ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &EUI::ScrollRect::horizontalNormalizedPosition,
                  &EUI::ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &EUI::ScrollRect::verticalNormalizedPosition,
                  &EUI::ScrollRect::SetVerticalNormalizedPosition)
        .Property("velocity", &EUI::ScrollRect::velocity, &EUI::ScrollRect::SetVelocity)
        .Property("onValueChanged",
                  [](EUI::ScrollRect& self) { return EventOf(self, self.onValueChanged()); })
        .Method("StopMovement", &EUI::ScrollRect::StopMovement)
        .End();

    // Layout: groups with their settings, the fitter and the element; LayoutRebuilder.
    ui.Class<EUI::HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
        .Base<EUI::UIBehaviour>()
        .Property("spacing", &EUI::HorizontalOrVerticalLayoutGroup::spacing,
                  &EUI::HorizontalOrVerticalLayoutGroup::SetSpacing)
        .Property("childForceExpandWidth",
                  &EUI::HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
                  &EUI::HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth)
        .Property("childForceExpandHeight",
                  &EUI::HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
                  &EUI::HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight)
        .Property("childControlWidth", &EUI::HorizontalOrVerticalLayoutGroup::childControlWidth,
                  &EUI::HorizontalOrVerticalLayoutGroup::SetChildControlWidth)
        .Property("childControlHeight", &EUI::HorizontalOrVerticalLayoutGroup::childControlHeight,
                  &EUI::HorizontalOrVerticalLayoutGroup::SetChildControlHeight)
        .End();
    // The shared base above already gives spacing and the child settings, so a script can treat
    // horizontal and vertical groups alike through those properties. The two concrete classes add
    // their registered fields to it.
    ui.Class<EUI::HorizontalLayoutGroup>("HorizontalLayoutGroup")
        .Base<EUI::HorizontalOrVerticalLayoutGroup>()
        .RegisteredFields()
        .End();
    ui.Class<EUI::VerticalLayoutGroup>("VerticalLayoutGroup")
        .Base<EUI::HorizontalOrVerticalLayoutGroup>()
        .RegisteredFields()
        .End();
    // Derives from UIBehaviour and not from the shared group base, so the properties written out
    // for that base, such as childControlWidth, do not come to a grid by inheritance.
    ui.Class<EUI::GridLayoutGroup>("GridLayoutGroup")
        .Base<EUI::UIBehaviour>()
        .RegisteredFields()
        .End();
    ui.Class<EUI::ContentSizeFitter>("ContentSizeFitter")
        .Base<EUI::UIBehaviour>()
        .RegisteredFields()
        .End();
    ui.Class<EUI::LayoutElement>("LayoutElement").Base<EUI::UIBehaviour>().RegisteredFields().End();
    // LayoutUtility: S GetMinWidth/GetPreferredWidth/GetFlexibleWidth and the
    // heights (rect); GetLayoutProperty(rect, System.Func_Engine_UI_ILayoutElement_float(fn),
    // default): fn gets each layout element (a component) and gives its value.
    ui.Class<EUI::LayoutUtility>("LayoutUtility")
        .StaticMethod("GetMinWidth", &EUI::LayoutUtility::GetMinWidth)
        .StaticMethod("GetPreferredWidth", &EUI::LayoutUtility::GetPreferredWidth)
        .StaticMethod("GetFlexibleWidth", &EUI::LayoutUtility::GetFlexibleWidth)
        .StaticMethod("GetMinHeight", &EUI::LayoutUtility::GetMinHeight)
        .StaticMethod("GetPreferredHeight", &EUI::LayoutUtility::GetPreferredHeight)
        .StaticMethod("GetFlexibleHeight", &EUI::LayoutUtility::GetFlexibleHeight)
        .StaticMethod(
            "GetLayoutProperty",
            [](const EUI::RectTransform& rect, const LayoutProperty& property, float defaultValue) {
                // Adapts the script's function to the engine's callback: the engine asks for a
                // value per ILayoutElement, and the script is given the matching component. The
                // lambda holds property by reference, which is enough while this call runs; a
                // callback kept for later would need a copy.
                return EUI::LayoutUtility::GetLayoutProperty(
                    rect,
                    [&property](const EUI::ILayoutElement& element) {
                        // ComponentOf gives null for an element that is not a component, so the
                        // script's function can be called without one and has to allow for it.
                        return property(ComponentOf(element));
                    },
                    defaultValue);
            })
        .End();
    // Like LayoutUtility, opened for its static functions alone: it has no base, factory or
    // instance members, so scripts call it on the class.
    ui.Class<EUI::LayoutRebuilder>("LayoutRebuilder")
        .StaticMethod("MarkLayoutForRebuild", &EUI::LayoutRebuilder::MarkLayoutForRebuild)
        .StaticMethod("ForceRebuildLayoutImmediate",
                      &EUI::LayoutRebuilder::ForceRebuildLayoutImmediate)
        .End();

    // EventTrigger (the base of UIEventTrigger).
    ui.Class<EUI::EventTrigger>("EventTrigger").Base<Engine::Behaviour>().End();
    // EventSystem.current; currentSelectedGameObject (rw); Raycast(x, y) -> object;
    // and the injected input scripts can drive the UI with: Click(x, y),
    // ClickOn(gameObject), PointerDown/PointerMove/PointerUp(id, x, y),
    // Drag(x0, y0, x1, y1[, steps]), Scroll(x, y, dx, dy), TypeText(text).
    ui.Class<EUI::EventSystem>("EventSystem")
        .Base<Engine::Behaviour>()
        .RegisteredFields()
        .StaticProperty("current", &EUI::EventSystem::current)
        .Property("currentSelectedGameObject", &EUI::EventSystem::currentSelectedGameObject,
                  &EUI::EventSystem::SetSelectedGameObject)
        .Method("Raycast",
                [](const EUI::EventSystem& self, float x, float y) {
                    // Scripts pass plain numbers, x and then y, and the braces build the Vector2
                    // the engine takes. Click, the pointer methods, Drag and Scroll below do the
                    // same.
                    return self.Raycast({x, y});
                })
        .Method("Click",
                [](EUI::EventSystem& self, float x, float y) {
                    self.Click({x, y});
                })
        .Method("ClickOn",
                [](EUI::EventSystem& self, const std::shared_ptr<Engine::SceneObject>& target) {
                    // The engine takes a reference, so a null target has to be stopped here; the
                    // call then does nothing and reports nothing.
                    if (target)
                        self.ClickOn(*target);
                })
        .Method("PointerDown",
                [](EUI::EventSystem& self, int id, float x, float y) {
                    // The id goes unchanged to PointerDown, PointerMove and PointerUp, so a script
                    // that plays out one press uses one id for all three.
                    self.PointerDown(id, {x, y});
                })
        .Method("PointerMove",
                [](EUI::EventSystem& self, int id, float x, float y) {
                    self.PointerMove(id, {x, y});
                })
        .Method("PointerUp",
                [](EUI::EventSystem& self, int id, float x, float y) {
                    self.PointerUp(id, {x, y});
                })
        .Method("Drag",
                [](EUI::EventSystem& self, float x0, float y0, float x1, float y1,
                   std::optional<int> steps) {
                    // The number of steps can be left out and is then 5: Drag(0, 0, 100, 0) calls
                    // the engine with {0, 0}, {100, 0} and 5. A given number is passed on as it
                    // is.
                    self.Drag({x0, y0}, {x1, y1}, steps.value_or(5));
                })
        .Method("Scroll",
                [](EUI::EventSystem& self, float x, float y, float dx, float dy) {
                    // A place comes first and an amount per axis second: Scroll(400, 300, 0, -1)
                    // becomes {400, 300} and {0, -1}.
                    self.Scroll({x, y}, {dx, dy});
                })
        .Method("TypeText", &EUI::EventSystem::TypeText)
        .StaticMethod("ScreenCenterOf",
                      [](const std::shared_ptr<Engine::SceneObject>& object) {
                          // Without an object the answer is a default Vector2 and not nil, so a
                          // script that needs to tell the two apart has to check the object before
                          // it calls.
                          return object ? EUI::EventSystem::ScreenCenterOf(*object)
                                        : Engine::Vector2{};
                      })
        .End();
}

// facade.elementsDict = {name = element, ...}
void SetElementsDict(UIFacade& self, const Vorn::Script::Binding::LuaTable& table) {
    // The table is read into a new index before the facade is touched, and the facade receives the
    // complete index at the end, not additions to the old one. A table {ok = a, cancel = b} gives
    // two entries.
    UIFacade::ElementIndex index;
    lua_State* L = table.State();
    // A table without a Lua state has nothing to read; the facade is then given an empty index.
    if (L) {
        // The loop ends with the table still on the stack and nothing below pops it, so putting
        // the stack back rests on this guard. It has to be created before the push.
        Vorn::Script::Binding::StackGuard guard(L);
        table.Push(L);
        // A nil key asks lua_next for the first pair.
        lua_pushnil(L);
        // Before each call the key is on top and the table at -2. A successful call replaces the
        // key with the next pair, which puts that key at -2 and its value at -1 inside the loop.
        while (lua_next(L, -2) != 0) {
            // The type is tested exactly, because lua_tostring on a number key would turn the key
            // itself into a string in place and confuse the next lua_next. Entries under other
            // keys, such as the 1 and 2 of a list, are skipped.
            if (lua_type(L, -2) == LUA_TSTRING) {
                index[lua_tostring(L, -2)] =
                    Vorn::Script::Binding::Stack<std::shared_ptr<UIElement>>::Check(L, -1);
            }
            // Pops the value alone; the key has to stay on the stack for the next lua_next. This
            // also runs for skipped entries, which keeps the stack level from one round to the
            // next.
            lua_pop(L, 1);
        }
    }
    self.SetElementsDict(std::move(index));
}

// tag values as the scripts set them: any script value, kept as it is.
ScriptValue TagOf(const UIElement& element) {
    // A tag set by a script is held as a ScriptValue and comes back unchanged. One set from C++ is
    // converted by its type, and an empty one reads as nil.
    return ToScriptValue(element.tag);
}

// Opens the window classes under Vorn.Framework.UI. Arguments a script may leave out arrive as
// std::optional, and the lambda that takes them decides what their absence means: a default value
// in the factories, a null result in GetReferenceByName, no action in SetEventTagByName.
void OpenFramework(LuaState& state) {
    ModuleBuilder ui = state.Module("Vorn.Framework.UI");
    // Both enums are opened on the module itself, ahead of the classes that use them, such as
    // UIElement with its eventType.
    ui.Enum<UIEventType>("UIEventType");
    ui.Enum<UIWindowLayer>("UIWindowLayer");

    using Kind = UIElement::ElementType;
    // UIElement([name, type, eventType]): type, name, eventId, eventType, tag,
    // reference (rw); SetTag(tag). UIElement.ElementType.<KIND>.
    ui.Class<UIElement>("UIElement")
        .Factory([](std::optional<std::string> name, std::optional<Kind> type,
                    std::optional<UIEventType> eventType) {
            // UIElement() without arguments gives a BUTTON with an empty name and event type None;
            // UIElement("ok") changes the name alone.
            return std::make_shared<UIElement>(name.value_or(""), type.value_or(Kind::BUTTON),
                                               eventType.value_or(UIEventType::None));
        })
        .Field("type", &UIElement::type)
        .Field("name", &UIElement::name)
        .Field("eventId", &UIElement::eventId)
        .Field("eventType", &UIElement::eventType)
        .Property("tag", &TagOf,
                  [](UIElement& self, const ScriptValue& tag) {
                      // Nil is stored as an empty std::any and not as a std::any that holds a nil
                      // script value, so has_value() tells whether there is a tag. Another value
                      // is wrapped as a ScriptValue, which is the type ToScriptValue looks for
                      // first after the empty check.
                      self.SetTag(tag.IsNil() ? std::any() : std::any(tag));
                  })
        .Property("reference", &UIElement::reference, &UIElement::SetReference)
        .Method("SetTag",
                [](UIElement& self, const ScriptValue& tag) {
                    // Follows the same rule as writing the tag property, so nil clears the tag
                    // here too. Keep the two in step.
                    self.SetTag(tag.IsNil() ? std::any() : std::any(tag));
                })
        .End();
    // The kinds go into a module whose path ends in the class's name, which is what lets scripts
    // write UIElement.ElementType.BUTTON.
    state.Module("Vorn.Framework.UI.UIElement").Enum<Kind>("ElementType");
    // UIAtlasElement([name]): name, reference (rw).
    ui.Class<UIAtlasElement>("UIAtlasElement")
        .Factory([](std::optional<std::string> name) {
            // Without an argument the name is empty; the reference is not a factory argument and
            // is set afterwards through its field.
            return std::make_shared<UIAtlasElement>(name.value_or(""));
        })
        .Field("name", &UIAtlasElement::name)
        .Field("reference", &UIAtlasElement::reference)
        .End();

    // UIFacade (==): eventIdPrefix (r); moduleName, uiName, uiElements, uiAtlasElements,
    // lineTags, lineAnchors, elementsDict, windowLayer, exclusion, isModel,
    // outsideClickEvent, blurBackground, blurColor (rw); GetReferenceByName(name),
    // SetEventTagByName(name, tag), GetElementEventId(element),
    // GetElementEventFunctionName(element), AddElement(ref, type, name, eventType),
    // DuplicateElement(source, name | nil, parentTransform), RemoveElement(name), GetSprite(name).
    ui.Class<UIFacade>("UIFacade")
        .Base<Engine::Behaviour>()
        .Property("eventIdPrefix",
                  [](const UIFacade&) { return std::string(UIFacade::eventIdPrefix); })
        .Property("moduleName", &UIFacade::moduleName, &UIFacade::SetModuleName)
        .Property("uiName", &UIFacade::uiName, &UIFacade::SetUiName)
        .Property("uiElements", &UIFacade::uiElements, &UIFacade::SetUiElements)
        .Property("uiAtlasElements", &UIFacade::uiAtlasElements, &UIFacade::SetUiAtlasElements)
        .Property("lineTags", &UIFacade::lineTags, &UIFacade::SetLineTags)
        .Property("lineAnchors", &UIFacade::lineAnchors, &UIFacade::SetLineAnchors)
        .Property("elementsDict", &UIFacade::elementsDict, &SetElementsDict)
        .Property("windowLayer", &UIFacade::windowLayer, &UIFacade::SetWindowLayer)
        .Property("exclusion", &UIFacade::exclusion, &UIFacade::SetExclusion)
        .Property("isModel", &UIFacade::isModel, &UIFacade::SetIsModel)
        .Property("outsideClickEvent", &UIFacade::outsideClickEvent,
                  &UIFacade::SetOutsideClickEvent)
        .Property("blurBackground", &UIFacade::blurBackground, &UIFacade::SetBlurBackground)
        .Property("blurColor", &UIFacade::blurColor, &UIFacade::SetBlurColor)
        .Method("GetReferenceByName",
                [](UIFacade& self, const std::optional<std::string>& name) -> ComponentPtr {
                    // A nil name gives a null component without asking the facade, so a script may
                    // pass on the result of a lookup that found no name.
                    return name ? self.GetReferenceByName(*name) : nullptr;
                })
        .Method("SetEventTagByName",
                [](UIFacade& self, const std::optional<std::string>& name, const ScriptValue& tag) {
                    // A nil name makes the call do nothing. A nil tag does reach the facade, as an
                    // empty std::any, the same form that UIElement uses for no tag.
                    if (name)
                        self.SetEventTagByName(*name, tag.IsNil() ? std::any() : std::any(tag));
                })
        .Method("GetElementEventId",
                [](const UIFacade& self, const UIElement& element) {
                    return self.GetElementEventId(element);
                })
        .Method("GetElementEventFunctionName",
                [](const UIFacade& self, const UIElement& element) {
                    return self.GetElementEventFunctionName(element);
                })
        .Method("AddElement", &UIFacade::AddElement)
        .Method(
            "DuplicateElement",
            [](UIFacade& self, const std::string& source, const std::optional<std::string>& name,
               const std::shared_ptr<Engine::Transform>& parent) {
                // The name stays optional all the way to the facade, where nil arrives as an empty
                // optional and so differs from an empty string. The source is a plain string and
                // has to be given.
                return self.DuplicateElement(source, name, parent);
            })
        .Method("RemoveElement", &UIFacade::RemoveElement)
        .Method("GetSprite", &UIFacade::GetSprite)
        .Equality()
        .End();

    // UIBlockPanel (==): EVENT_ID_TEMPLATE (r); blockEvent, outsideEvent, eventId, image (rw);
    // BlockUI(targetTf, eventId, blockEvent, outsideEvent, sortingOrder), GetEventID(uiName),
    // _GetEventID(uiName), OnPointerDown/OnPointerUp/OnPointerClick(eventData).
    ui.Class<UIBlockPanel>("UIBlockPanel")
        .Base<Engine::Behaviour>()
        .Property("EVENT_ID_TEMPLATE",
                  [](const UIBlockPanel&) { return std::string(UIBlockPanel::EVENT_ID_TEMPLATE); })
        .Property("blockEvent", &UIBlockPanel::blockEvent, &UIBlockPanel::SetBlockEvent)
        .Property("outsideEvent", &UIBlockPanel::outsideEvent, &UIBlockPanel::SetOutsideEvent)
        .Property("eventId", &UIBlockPanel::eventId, &UIBlockPanel::SetEventId)
        .Property("image", &UIBlockPanel::image, &UIBlockPanel::SetImage)
        .Method("BlockUI", &UIBlockPanel::BlockUI)
        .Method("GetEventID",
                [](const UIBlockPanel&, const std::string& uiName) {
                    // GetEventID is called on the class in C++ and needs no panel. The unused
                    // panel parameter is there so that scripts can call it on an object like the
                    // other methods, as in panel:GetEventID(uiName).
                    return UIBlockPanel::GetEventID(uiName);
                })
        .Method("_GetEventID",
                [](const UIBlockPanel&, const std::string& uiName) {
                    // A function of its own next to GetEventID, opened under its own name; it
                    // ignores the panel in the same way.
                    return UIBlockPanel::_GetEventID(uiName);
                })
        .Method("OnPointerDown",
                [](UIBlockPanel& self, EUI::PointerEventData& data) { self.OnPointerDown(data); })
        .Method("OnPointerUp",
                [](UIBlockPanel& self, EUI::PointerEventData& data) { self.OnPointerUp(data); })
        .Method("OnPointerClick",
                [](UIBlockPanel& self, EUI::PointerEventData& data) { self.OnPointerClick(data); })
        .Equality()
        .End();

    // UIEventTrigger (==): Hold, ClickedInterval, ClickedCount, onBeginLongPress,
    // onEndLongPress, onDoubleClick (rw); OnPointerDown/OnPointerUp/OnPointerExit(eventData).
    ui.Class<UIEventTrigger>("UIEventTrigger")
        .Base<EUI::EventTrigger>()
        .Property("Hold", &UIEventTrigger::Hold, &UIEventTrigger::SetHold)
        .Property("ClickedInterval", &UIEventTrigger::ClickedInterval,
                  &UIEventTrigger::SetClickedInterval)
        .Property("ClickedCount", &UIEventTrigger::ClickedCount, &UIEventTrigger::SetClickedCount)
        .Property("onBeginLongPress", &UIEventTrigger::onBeginLongPress,
                  &UIEventTrigger::SetOnBeginLongPress)
        .Property("onEndLongPress", &UIEventTrigger::onEndLongPress,
                  &UIEventTrigger::SetOnEndLongPress)
        .Property("onDoubleClick", &UIEventTrigger::onDoubleClick,
                  &UIEventTrigger::SetOnDoubleClick)
        .Method("OnPointerDown",
                [](UIEventTrigger& self, EUI::PointerEventData& data) { self.OnPointerDown(data); })
        .Method("OnPointerUp",
                [](UIEventTrigger& self, EUI::PointerEventData& data) { self.OnPointerUp(data); })
        .Method("OnPointerExit",
                [](UIEventTrigger& self, EUI::PointerEventData& data) { self.OnPointerExit(data); })
        .Equality()
        .End();

    // UIBlurLayer (==): shaderName, downSampleNum, blurSpreadSize, blurIterations, blurColor (rw).
    ui.Class<UIBlurLayer>("UIBlurLayer")
        .Base<Engine::Behaviour>()
        .Property("shaderName", &UIBlurLayer::shaderName, &UIBlurLayer::SetShaderName)
        .Property("downSampleNum", &UIBlurLayer::downSampleNum, &UIBlurLayer::SetDownSampleNum)
        .Property("blurSpreadSize", &UIBlurLayer::blurSpreadSize, &UIBlurLayer::SetBlurSpreadSize)
        .Property("blurIterations", &UIBlurLayer::blurIterations, &UIBlurLayer::SetBlurIterations)
        .Property("blurColor", &UIBlurLayer::blurColor, &UIBlurLayer::SetBlurColor)
        .Equality()
        .End();
}

// Passes each UI event on to the script bridge.
void SendToBridge(const std::string& eventId, const ObjectPtr& sender, const std::any& param,
                  const std::any& tag) {
    // Both std::any values are converted before the bridge is called, so it receives script values
    // only. A parameter or tag of a type that ToScriptValue does not know arrives as nil and
    // leaves a warning in the log, while the event itself is still sent. The sender is handed over
    // as it is.
    Vorn::Framework::Lua::LuaEventBridge::Instance()->SendToLuaEvent(
        eventId, sender, ToScriptValue(param), ToScriptValue(tag));
}

}  // namespace

// Tries the known types one after another and returns the first that fits. std::any_cast matches
// the stored type exactly and converts nothing, so a string literal stored as const char* fits
// none of the tests and ends in the warning. Senders have to store std::string, ObjectPtr and the
// rest as those very types. Support for another type means another test ahead of the warning.
ScriptValue ToScriptValue(const std::any& value) {
    // An empty value is an ordinary nil and returns before the warning, which is for a value that
    // is present but has no script form.
    if (!value.has_value())
        return {};
    // A value that came from a script goes back as it was, without passing through the conversions
    // below.
    if (const auto* script = std::any_cast<ScriptValue>(&value))
        return *script;
    if (const auto* f = std::any_cast<float>(&value))
        return ScriptValue(*f);
    if (const auto* d = std::any_cast<double>(&value))
        return ScriptValue(*d);
    // Fits std::int32_t only: an unsigned or short value has a different type and would reach the
    // warning, so the sender has to convert it first.
    if (const auto* i = std::any_cast<std::int32_t>(&value))
        return ScriptValue(*i);
    // A 64-bit integer becomes a double, which holds whole numbers exactly up to 2 to the power
    // 53. 9007199254740992 survives, but 9007199254740993 becomes 9007199254740992, so larger ids
    // have to be sent as strings to stay exact.
    if (const auto* l = std::any_cast<std::int64_t>(&value))
        return ScriptValue(static_cast<double>(*l));
    // The exact match keeps bool apart from the integers, so true reaches the scripts as a boolean
    // and not as 1.
    if (const auto* b = std::any_cast<bool>(&value))
        return ScriptValue(*b);
    if (const auto* s = std::any_cast<std::string>(&value))
        return ScriptValue(*s);
    // Event data needs its own test, because a shared_ptr to PointerEventData is a different type
    // from the ObjectPtr tested next.
    if (const auto* p = std::any_cast<std::shared_ptr<EUI::PointerEventData>>(&value))
        return ScriptValue(*p);
    // Fits only a std::any made from an ObjectPtr. A shared_ptr to a button, for example, has to
    // be converted to ObjectPtr before it is stored, as any_cast does not look at base classes.
    if (const auto* o = std::any_cast<ObjectPtr>(&value))
        return ScriptValue(*o);
    // The text from type().name() is the implementation's own spelling and often a mangled name,
    // so it helps to find the sender but is nothing to compare against.
    Engine::Debug::LogWarning(std::string("A UI event value of type ") + value.type().name() +
                              " cannot reach the scripts; they get nil");
    return {};
}

// Fills the one Lua state it is given and keeps nothing of its own between calls, so another state
// gets the full set by another call. The order below follows what later parts use from earlier
// ones.
void OpenUIScriptExports(LuaState& state) {
    ModuleBuilder system = state.Module("System");
    // The signature has to stay the same as that of LayoutProperty: this is the delegate a script
    // wraps its function in for LayoutUtility.GetLayoutProperty. ILayoutElement appears in the
    // name alone; the function is given a component.
    Vorn::Script::Binding::RegisterDelegate<float(ComponentPtr)>(
        system, "Func_Engine_UI_ILayoutElement_float");
    // Comes before the toolkit, whose widget properties such as onClick return objects of these
    // event classes.
    OpenEvents(state);
    OpenToolkit(state);
    // Comes after the toolkit, because UIEventTrigger names the toolkit's EventTrigger as its
    // base.
    OpenFramework(state);
    // After the toolkit: the table view is a scroll rect to scripts.
    OpenTableViewScriptExports(state);
}

// Can be called more than once: the list registration returns early when it is done, the export
// function is added a single time, and the handler is set to the same function again. The
// component types are registered before the exports are added, so the registry knows them by the
// time a script class asks for registered fields.
void InstallUIScriptExports() {
    RegisterUIComponentTypes();
    RegisterListComponentTypes();
    // Shared by all calls and kept for the rest of the process, so a second call does not add the
    // same export function again.
    static bool installed = false;
    if (!installed) {
        installed = true;
        Vorn::Framework::Lua::LuaScriptMgr::AddExports(&OpenUIScriptExports);
    }
    // Stands outside the check above, so each call makes SendToBridge the handler again, even if
    // another one was set in between.
    UIEventSink::SetHandler(UIEventSink::Handler(&SendToBridge));
}

}  // namespace Vorn::Framework::UI
