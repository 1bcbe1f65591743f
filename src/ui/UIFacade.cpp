/*
 * Turns a window's list of named elements into lookups by name and into events sent to
 * UIEventSink. Initialize fills _elementsDict and wires listeners onto the widgets; name lookups
 * and tag changes run it on demand, while AddElement indexes and wires its element at once. A
 * listener holds its UIElement, so a firing widget reaches the sink with that element's event id
 * and current tag. _uiElements keeps the declared elements ahead of those added after
 * initialisation, split at _declaredCount. _wired records by address which elements were wired, so
 * indexing can be repeated without subscribing twice.
 */
#include "ui/UIFacade.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "ui/UIEventSink.h"
#include "ui/UIEventTrigger.h"

namespace Vorn::Framework::UI {

namespace {

using Engine::UI::BaseEventData;
using Engine::UI::PointerEventData;

// The element's event with the tag it has at this moment.
void SendElementEvent(const UIElement& element, const std::any& param) {
    UIEventSink::Send(element.eventId, element.reference(), param, element.tag);
}

// Sends the element's event whenever `event` of its widget fires, with the
// event's value as the param; false when the reference is no such widget.
template <class Widget, class... Args>
bool WireWidgetEvent(const std::shared_ptr<Engine::Component>& reference,
                     Vorn::Event<Args...>& (Widget::*event)(),
                     const std::shared_ptr<UIElement>& element) {
    // The cast accepts subclasses of Widget too, and a null reference also ends in false.
    auto widget = std::dynamic_pointer_cast<Widget>(reference);
    if (!widget)
        return false;
    ((*widget).*event)().Add(Delegate<void(Args...)>::FromCallable([element](Args... value) {
        // An event without arguments sends an empty param; an Event<bool> sends a std::any holding
        // the bool.
        if constexpr (sizeof...(Args) == 0) {
            SendElementEvent(*element, {});
        } else {
            SendElementEvent(*element, std::any(std::move(value)...));
        }
    }));
    return true;
}

// The widget an element of that kind has to refer to, for the error message.
const char* WidgetOf(UIElement::ElementType type) {
    switch (type) {
        case UIElement::ElementType::BUTTON:
            return "Button";
        case UIElement::ElementType::SLIDER:
            return "Slider";
        case UIElement::ElementType::DROPDOWN:
            return "Dropdown";
        case UIElement::ElementType::INPUTFIELD:
            return "InputField";
        case UIElement::ElementType::TOGGLE:
            return "Toggle";
        default:
            return "widget";
    }
}

}  // namespace

void UIFacade::Initialize() {
    if (_initialized)
        return;
    // Set before the work, so a call to Initialize from within it returns at once instead of
    // starting over.
    _initialized = true;
    _declaredCount = _uiElements.size();
    for (const auto& element : _uiElements) {
        if (!element || element->name.empty() || Engine::Object::IsNull(element->reference()))
            continue;
        // The first element of a name wins.
        _elementsDict.emplace(element->name, element);
    }
    // By index: a handler that adds elements extends the list while it is walked.
    for (std::size_t i = 0; i < _uiElements.size(); ++i) {
        // A copy of the pointer, because the list may reallocate while this element is being
        // wired.
        auto element = _uiElements[i];
        if (!element || element->name.empty() || Engine::Object::IsNull(element->reference()) ||
            !element->HasEvent()) {
            continue;
        }
        // One added before the initialisation is wired already; twice would send each event twice.
        if (_wired.count(element.get()))
            continue;
        // The id has to be in place before the widget can fire, since the listener reads it from
        // the element on sending.
        element->eventId = GetElementEventId(*element);
        Wire(element);
    }
}

std::shared_ptr<Engine::Component> UIFacade::GetReferenceByName(const std::string& name) {
    Initialize();
    if (name.empty())
        return nullptr;
    auto found = _elementsDict.find(name);
    return found == _elementsDict.end() ? nullptr : found->second->reference();
}

void UIFacade::SetEventTagByName(const std::string& name, std::any tag) {
    Initialize();
    if (name.empty())
        return;
    // Listeners read the tag on sending, so a new one also applies to events wired earlier; an
    // unknown name is ignored.
    auto found = _elementsDict.find(name);
    if (found != _elementsDict.end())
        found->second->SetTag(std::move(tag));
}

// Window "Shop" with element "Buy" and PointerDown gives the prefix followed by
// "Shop_Buy_PointerDown". The element's kind is not part of it, so two elements with the same name
// and event type share an id.
std::string UIFacade::GetElementEventId(const UIElement& element) const {
    return std::string(eventIdPrefix) + _uiName + "_" + element.name + "_" +
           Vorn::Framework::UI::ToString(element.eventType);
}

// Appends a suffix chosen by event type and, for Default, by kind: a button "Buy" gives
// "On_Buy_Click" for Default and "On_Buy_PointerDown" for PointerDown. None adds no suffix and
// leaves "On_Buy_".
std::string UIFacade::GetElementEventFunctionName(const UIElement& element) const {
    std::string name = "On_" + element.name + "_";
    switch (element.eventType) {
        case UIEventType::Default:
            if (element.type == UIElement::ElementType::BUTTON)
                return name + "Click";
            if (element.type == UIElement::ElementType::INPUTFIELD)
                return name + "EndEdit";
            return name + "ValueChanged";
        case UIEventType::PointerDown:
        case UIEventType::PointerUp:
        case UIEventType::PointerClick:
        case UIEventType::Drag:
        case UIEventType::BeginDrag:
        case UIEventType::EndDrag:
        case UIEventType::BeginLongPress:
        case UIEventType::EndLongPress:
        case UIEventType::InputValueChanged:
        case UIEventType::PointerDoubleClick:
            return name + Vorn::Framework::UI::ToString(element.eventType);
        case UIEventType::None:
            break;
    }
    return name;
}

// Replaces the declared part of the list and keeps what was added after initialisation. With A and
// B declared and wired and X added, an update to A' and C, where A' matches A, leaves A, C, X with
// _declaredCount 2, and only C is newly wired.
void UIFacade::UpdateDeclaredElements(Elements elements) {
    if (!_initialized) {
        _uiElements = std::move(elements);
        return;
    }
    auto declaredEnd = _uiElements.begin() +
                       static_cast<std::ptrdiff_t>(std::min(_declaredCount, _uiElements.size()));
    for (auto& element : elements) {
        // Reusing the old object matters because _wired goes by address: a new object for the same
        // widget would subscribe a second time. The reused one also keeps its tag.
        auto same = std::find_if(_uiElements.begin(), declaredEnd, [&](const auto& old) {
            return old && element && old->name == element->name && old->type == element->type &&
                   old->eventType == element->eventType && old->reference() == element->reference();
        });
        if (same != declaredEnd)
            element = *same;
    }
    std::size_t declared = elements.size();
    // Has to happen before the assignment below, which invalidates the iterators into the old
    // list.
    elements.insert(elements.end(), declaredEnd, _uiElements.end());
    _uiElements = std::move(elements);
    // Indexed and wired again as at creation; what is wired already stays so.
    _elementsDict.clear();
    _initialized = false;
    Initialize();
    // Initialize has just counted the whole list as declared, added elements included, so the real
    // boundary is put back.
    _declaredCount = declared;
}

// An element with a repeated name still joins the list and gets wired, but lookups by that name go
// on returning the first one. A null reference is accepted too; such an element is listed without
// being wired.
void UIFacade::AddElement(const std::shared_ptr<Engine::Component>& elementRef,
                          UIElement::ElementType elementType, const std::string& elementName,
                          UIEventType eventType) {
    auto element = std::make_shared<UIElement>(elementName, elementType, eventType);
    element->SetReference(elementRef);
    _uiElements.push_back(element);
    if (_elementsDict.count(elementName)) {
        Engine::Debug::Log("AddElement repeated: " + elementName);
    } else {
        _elementsDict.emplace(elementName, element);
    }
    if (!Engine::Object::IsNull(elementRef) && eventType != UIEventType::None) {
        element->eventId = GetElementEventId(*element);
        Wire(element);
    }
}

// Clones the whole scene object of the source widget and registers the clone's matching component
// as a new element, which starts without a tag. Returns null when the source name is not indexed
// or its widget is gone.
std::shared_ptr<Engine::Component> UIFacade::DuplicateElement(
    const std::string& sourceElement, const std::optional<std::string>& elementName,
    const std::shared_ptr<Engine::Transform>& parentTf) {
    auto found = _elementsDict.find(sourceElement);
    if (found == _elementsDict.end())
        return nullptr;
    const auto& source = found->second;
    auto component = source->reference();
    if (Engine::Object::IsNull(component) || !component->sceneObject())
        return nullptr;
    auto copy = Engine::Object::Instantiate(component->sceneObject());
    copy->transform()->SetParent(parentTf, true);
    copy->transform()->SetLocalScale({1, 1, 1});
    copy->SetActive(true);
    std::shared_ptr<Engine::Component> copied;
    for (const auto& candidate : copy->components()) {
        // Compares exact types, so a subclass does not match, and the first of several equal ones
        // is taken. If none matches, copied stays null.
        if (typeid(*candidate) == typeid(*component)) {
            copied = candidate;
            break;
        }
    }
    // Without a new name the copy shares the source's name and therefore its event id, and lookups
    // by that name still give the source.
    AddElement(copied, source->type, elementName ? *elementName : source->name, source->eventType);
    return copied;
}

std::shared_ptr<Engine::Sprite> UIFacade::GetSprite(const std::string& spriteName) const {
    // Atlases are asked in list order, so the earliest one that has the sprite decides.
    for (const auto& atlas : _uiAtlasElements) {
        if (!atlas || Engine::Object::IsNull(atlas->reference))
            continue;
        if (auto sprite = atlas->reference->GetSprite(spriteName))
            return sprite;
    }
    return nullptr;
}

void UIFacade::RemoveElement(const std::string& elementName) {
    // Walks backwards so that an erase shifts only entries already visited. Each element of that
    // name goes, not just the indexed one.
    for (std::size_t i = _uiElements.size(); i-- > 0;) {
        if (_uiElements[i] && _uiElements[i]->name == elementName) {
            _uiElements.erase(_uiElements.begin() + static_cast<std::ptrdiff_t>(i));
            // Keeps the boundary right: with 3 declared and 2 added, erasing index 1 leaves 2
            // declared.
            if (i < _declaredCount)
                --_declaredCount;
        }
    }
    _elementsDict.erase(elementName);
}

// Subscribes to the element's event on its widget, or on the trigger of the widget's object.
// Callers check first that the reference is live and set eventId, since both are needed from here
// on.
void UIFacade::Wire(const std::shared_ptr<UIElement>& element) {
    _wired.insert(element.get());
    auto reference = element->reference();
    // The listeners hold the element (which only points at its widget), so a
    // later tag is seen and no ownership loop forms through the widget.
    auto mismatch = [&] {
        Engine::Debug::LogError(
            "UIFacade '" + _uiName + "': element '" + element->name + "' of kind " +
            Vorn::Framework::UI::ToString(element->type) + " refers to a " + reference->TypeName() +
            ", not a " + WidgetOf(element->type) + "; its " +
            Vorn::Framework::UI::ToString(element->eventType) + " event is not wired");
    };
    switch (element->eventType) {
        case UIEventType::Default: {
            bool wired = true;
            switch (element->type) {
                case UIElement::ElementType::BUTTON:
                    wired = WireWidgetEvent(reference, &Engine::UI::Button::onClick, element);
                    break;
                case UIElement::ElementType::SLIDER:
                    wired =
                        WireWidgetEvent(reference, &Engine::UI::Slider::onValueChanged, element);
                    break;
                case UIElement::ElementType::DROPDOWN:
                    wired =
                        WireWidgetEvent(reference, &Engine::UI::Dropdown::onValueChanged, element);
                    break;
                case UIElement::ElementType::INPUTFIELD:
                    wired = WireWidgetEvent(reference, &Engine::UI::InputField::onEndEdit, element);
                    break;
                case UIElement::ElementType::TOGGLE:
                    wired =
                        WireWidgetEvent(reference, &Engine::UI::Toggle::onValueChanged, element);
                    break;
                // Other kinds get no listener for Default; wired stays true, so no mismatch is
                // logged for them.
                default:
                    break;
            }
            if (!wired)
                mismatch();
            return;
        }
        case UIEventType::InputValueChanged:
            if (!WireWidgetEvent(reference, &Engine::UI::InputField::onValueChanged, element))
                mismatch();
            return;
        case UIEventType::PointerDown:
        case UIEventType::PointerUp:
        case UIEventType::PointerClick:
        case UIEventType::Drag:
        case UIEventType::BeginDrag:
        case UIEventType::EndDrag:
        case UIEventType::BeginLongPress:
        case UIEventType::EndLongPress:
        case UIEventType::PointerDoubleClick: {
            auto owner = reference->sceneObject();
            if (!owner)
                return;
            // All elements on one object share its trigger.
            auto trigger = owner->GetComponent<UIEventTrigger>();
            if (!trigger)
                trigger = owner->AddComponent<UIEventTrigger>();
            auto send =
                Delegate<void()>::FromCallable([element] { SendElementEvent(*element, {}); });
            // These three are raised through UIEventTrigger's own signals, not its entry list, and
            // carry no event data, so their param is empty.
            if (element->eventType == UIEventType::BeginLongPress) {
                trigger->onBeginLongPress()->Add(send);
            } else if (element->eventType == UIEventType::EndLongPress) {
                trigger->onEndLongPress()->Add(send);
            } else if (element->eventType == UIEventType::PointerDoubleClick) {
                trigger->onDoubleClick()->Add(send);
            } else {
                Engine::UI::EventTrigger::Entry entry;
                // Undoes the offset of the pointer kinds: PointerDown 102 becomes 2 and EndDrag
                // 114 becomes 14.
                entry.eventID = static_cast<Engine::UI::EventTriggerType>(
                    static_cast<int>(element->eventType) - 100);
                entry.callback->Add(
                    Delegate<void(BaseEventData&)>::FromCallable([element](BaseEventData& data) {
                        // The scripts get a copy: the event system reuses its pointer data.
                        std::any param;
                        if (auto* pointer = dynamic_cast<PointerEventData*>(&data)) {
                            param = std::make_shared<PointerEventData>(*pointer);
                        }
                        SendElementEvent(*element, param);
                    }));
                trigger->triggers().push_back(entry);
            }
            return;
        }
        case UIEventType::None:
            return;
    }
}

}  // namespace Vorn::Framework::UI
