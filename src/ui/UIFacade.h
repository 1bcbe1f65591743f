#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "ui/UIAtlasElement.h"
#include "ui/UIElement.h"
#include "ui/UIEventType.h"

namespace Engine {
class Component;
class Sprite;
class Transform;
}  // namespace Engine

namespace Vorn::Framework::UI {

// The native side of a window, on its root: the declared elements with a name
// index, the window's settings for the scripts' window management, and the
// wiring that turns each user action on an element into one event for the
// scripts: "UI_EVENT_" + uiName + "_" + element name + "_" + event type name,
// sent with the element's widget as sender and its current tag. Elements are
// indexed and wired when the facade is created (or on the first lookup before
// that); elements added later are wired as they come. Main thread only.
class UIFacade : public Engine::Behaviour {
public:
    static constexpr const char* eventIdPrefix = "UI_EVENT_";
    using Elements = std::vector<std::shared_ptr<UIElement>>;
    using AtlasElements = std::vector<std::shared_ptr<UIAtlasElement>>;
    using ElementIndex = std::map<std::string, std::shared_ptr<UIElement>>;

    const std::string& moduleName() const { return _moduleName; }
    void SetModuleName(std::string name) { _moduleName = std::move(name); }
    const std::string& uiName() const { return _uiName; }
    void SetUiName(std::string name) { _uiName = std::move(name); }
    const Elements& uiElements() const { return _uiElements; }
    void SetUiElements(Elements elements) { _uiElements = std::move(elements); }
    // The declared elements as the window's prefab gives them. Before the
    // initialisation it is SetUiElements; after it (a new version of the
    // prefab, live reload) an element that is as it was (name, kind, event
    // type, widget) stays, wired as it is, new ones are indexed and wired, and
    // elements added since the initialisation stay.
    void UpdateDeclaredElements(Elements elements);
    const AtlasElements& uiAtlasElements() const { return _uiAtlasElements; }
    void SetUiAtlasElements(AtlasElements atlases) { _uiAtlasElements = std::move(atlases); }
    const std::vector<std::string>& lineTags() const { return _lineTags; }
    void SetLineTags(std::vector<std::string> tags) { _lineTags = std::move(tags); }
    const std::vector<std::int32_t>& lineAnchors() const { return _lineAnchors; }
    void SetLineAnchors(std::vector<std::int32_t> anchors) { _lineAnchors = std::move(anchors); }
    const ElementIndex& elementsDict() const { return _elementsDict; }
    void SetElementsDict(ElementIndex index) { _elementsDict = std::move(index); }
    UIWindowLayer windowLayer() const { return _windowLayer; }
    void SetWindowLayer(UIWindowLayer layer) { _windowLayer = layer; }
    bool exclusion() const { return _exclusion; }
    void SetExclusion(bool value) { _exclusion = value; }
    bool isModel() const { return _isModel; }
    void SetIsModel(bool value) { _isModel = value; }
    bool outsideClickEvent() const { return _outsideClickEvent; }
    void SetOutsideClickEvent(bool value) { _outsideClickEvent = value; }
    bool blurBackground() const { return _blurBackground; }
    void SetBlurBackground(bool value) { _blurBackground = value; }
    Engine::Color blurColor() const { return _blurColor; }
    void SetBlurColor(Engine::Color color) { _blurColor = color; }
    bool initialized() const { return _initialized; }

    // The widget of the element indexed under `name`, or null.
    std::shared_ptr<Engine::Component> GetReferenceByName(const std::string& name);
    // The next events of that element carry `tag`.
    void SetEventTagByName(const std::string& name, std::any tag);
    std::string GetElementEventId(const UIElement& element) const;
    // The name of the script handler for the element's event ("On_btnClose_Click").
    std::string GetElementEventFunctionName(const UIElement& element) const;
    // Appends, indexes (unless the name is taken) and wires an element.
    void AddElement(const std::shared_ptr<Engine::Component>& elementRef,
                    UIElement::ElementType elementType, const std::string& elementName,
                    UIEventType eventType);
    // A copy of the source element's object under `parentTf`, registered as an element
    // named `elementName` (the source's name when absent); null when no element has
    // the source's name.
    std::shared_ptr<Engine::Component> DuplicateElement(
        const std::string& sourceElement, const std::optional<std::string>& elementName,
        const std::shared_ptr<Engine::Transform>& parentTf);
    // Removes every element of that name and its index entry; wired callbacks stay.
    void RemoveElement(const std::string& elementName);
    // The sprite of that name from the first atlas that has it, or null.
    std::shared_ptr<Engine::Sprite> GetSprite(const std::string& spriteName) const;

    // Indexes and wires the declared elements, once.
    void Initialize();

    std::string TypeName() const override { return "UIFacade"; }
    void Awake() override { Initialize(); }

private:
    void Wire(const std::shared_ptr<UIElement>& element);

    std::string _moduleName;
    std::string _uiName;
    Elements _uiElements;
    AtlasElements _uiAtlasElements;
    std::vector<std::string> _lineTags;
    std::vector<std::int32_t> _lineAnchors;
    ElementIndex _elementsDict;
    UIWindowLayer _windowLayer = UIWindowLayer::CommonLayer;
    bool _exclusion = false;
    bool _isModel = false;
    bool _outsideClickEvent = false;
    bool _blurBackground = false;
    Engine::Color _blurColor{140.0f / 255.0f, 140.0f / 255.0f, 140.0f / 255.0f, 1};
    bool _initialized = false;
    // The elements the window declared come first in _uiElements; added ones follow.
    std::size_t _declaredCount = 0;
    // Elements already wired (by AddElement before the initialisation ran).
    std::set<const UIElement*> _wired;
};

}  // namespace Vorn::Framework::UI
